/*
 * Finds a menu item by its English name in a fixed table and puts "&" before the letter chosen for
 * the language. The lookup goes by the English name because the shown text may be translated,
 * while the letter itself is searched for in the shown text. An item outside the table comes back
 * untouched.
 */
#include "app/MenuMnemonics.h"

#include <iterator>

namespace {

struct Mnemonic {
    const char* english;
    char letter[3];   // English, French, German
};

// Grouped by menu: the menu bar, File, View, its looks, the tinted ones, Help.
constexpr Mnemonic kMnemonics[] = {
    {"File", {'F', 'F', 'D'}},
    {"View", {'V', 'A', 'A'}},
    {"Help", {'H', 'i', 'H'}},

    {"Add File(s)", {'A', 'A', 'D'}},
    {"Add Folder...", {'F', 'd', 'O'}},
    {"Remove File(s)", {'o', 'S', 'e'}},
    {"Repair", {'R', 'R', 'R'}},
    {"Exit", {'x', 'Q', 'B'}},

    {"Status Bar", {'S', 'B', 'S'}},
    {"Application Look and Feel", {'A', 'A', 'E'}},

    {"Classic Gray", {'C', 'c', 'K'}},
    {"Pale Gray", {'P', 'p', 'l'}},
    {"Beige", {'e', 'B', 'B'}},
    {"Light Blue and Orange", {'O', 'o', 'O'}},
    {"Warm Gray", {'W', 'h', 'W'}},
    {"Tinted", {'T', 'T', 'G'}},

    {"Blue Style", {'B', 'b', 'B'}},
    {"Black Style", {'l', 'n', 'w'}},
    {"Silver Style", {'S', 'g', 'S'}},
    {"Aqua Style", {'A', 'q', 'A'}},

    {"Software Help", {'H', 'A', 'S'}},
    {"Visit Software Homepage", {'V', 'V', 'H'}},
    {"About Mendarix...", {'A', 'p', 'b'}},
};

int LanguageColumn(const QString& language)
{
    // The result indexes Mnemonic::letter, so it must follow that order; a language other than
    // French or German gets the English letter.
    return language == QLatin1String("French") ? 1 : language == QLatin1String("German") ? 2 : 0;
}

}  // namespace

QString WithMnemonic(const QString& shown, const QString& english, const QString& language)
{
    for (const Mnemonic& mnemonic : kMnemonics) {
        if (english != QLatin1String(mnemonic.english))
            continue;
        QString marked = shown;
        marked.remove(u'&');
        // The first match in either letter case is taken: 'o' turns "Remove File(s)" into "Rem&ove
        // File(s)". A letter the text lacks gives -1, and the item stays unmarked.
        const int at = marked.indexOf(QChar::fromLatin1(mnemonic.letter[LanguageColumn(language)]), 0, Qt::CaseInsensitive);
        if (at >= 0)
            marked.insert(at, u'&');
        return marked;
    }
    return shown;
}

