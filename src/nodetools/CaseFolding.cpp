/*
 * Folds case with ICU's default mapping, independent of the user's locale.
 */
#include "nodetools/CaseFolding.h"

#include <unicode/uchar.h>

char32_t FoldNonAsciiCase(char32_t codePoint)
{
    return static_cast<char32_t>(u_foldCase(static_cast<UChar32>(codePoint), U_FOLD_CASE_DEFAULT));
}
