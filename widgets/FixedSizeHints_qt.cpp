// SPDX-License-Identifier: MIT

#include "widgets/FixedSizeHints.h"

namespace korvane {

// Qt's own hints say all there is: a window of a fixed size has no sizing
// border on Windows.
void TellFixedSize(QWidget *)
{
}

} // namespace korvane
