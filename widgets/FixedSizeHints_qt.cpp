#include "widgets/FixedSizeHints.h"

// Qt's own hints say all there is: a window of a fixed size has no sizing
// border on Windows.
void TellFixedSize(QWidget *)
{
}
