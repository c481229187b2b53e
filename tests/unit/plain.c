// SPDX-License-Identifier: MIT

/* A Windows executable without a version resource, for the About box's
   reading of one. */
int main(void)
{
    return 0;
}
