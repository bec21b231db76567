#pragma once

#include <QString>

#include "localization/Message.h"
#include "localization/StringCatalog.h"

// The catalog lookup at the Qt edge: an English text in, the chosen language's out.
inline QString Tr(const QString& english)
{
    return QString::fromStdString(mendarix::TranslateText(english.toStdString()));
}

inline QString Tr(const char* english)
{
    return Tr(QString::fromUtf8(english));
}

// A message of the core, in the chosen language.
inline QString Tr(const mendarix::Message& message)
{
    return QString::fromStdString(mendarix::TranslatedText(message));
}
