#include "app/RunningCopy.h"

RunningCopy::RunningCopy(const ProgramIdentity &)
{
}

RunningCopy::~RunningCopy() = default;
