#pragma once

#include <QFlags>

/// One option of a search, as the find and replace dialogs set them.
enum TFindOption {
    frDown = 0x0001,       ///< towards the end of the text (else towards its start)
    frFindNext = 0x0008,   ///< the find-next button was pressed
    frMatchCase = 0x0004,  ///< characters must agree exactly (else compared upper-cased)
    frWholeWord = 0x0002,  ///< only whole words count
    frReplace = 0x0010,    ///< the replace button was pressed
    frReplaceAll = 0x0020, ///< the replace-all button was pressed
};
Q_DECLARE_FLAGS(TFindOptions, TFindOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TFindOptions)
