#pragma once

#include <QString>


// The menu item `shown` (a translation of the English name `english`, without
// its key hint) with the letter that reaches it from the keyboard in
// `language` marked ("&"): each language's letters are distinct within their
// menu. An item the table does not name is shown as it is.
QString WithMnemonic(const QString& shown, const QString& english, const QString& language);

