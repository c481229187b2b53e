#include "widgets/DesignFont.h"

// Windows has the designed faces itself.
void LoadDesignFaces()
{
}
