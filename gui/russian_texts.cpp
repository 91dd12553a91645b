#include "russian_texts.h"

#include <QLibraryInfo>
#include <QLocale>

#include <stdexcept>

RussianTexts::RussianTexts()
{
    if (!translator_.load(QStringLiteral(":/i18n/slogofon_ru.qm")))
        throw std::logic_error("the Russian texts are not built into the program");
}

QString RussianTexts::operator()(const messages::Message &message) const
{
    return QString::fromStdString(message.render([this](const char *source) {
        const QString russian = translator_.translate("", source);
        return russian.isEmpty() ? std::string(source) : russian.toStdString();
    }));
}

QString windowText(messages::Text text)
{
    return QString::fromUtf8(text.source);
}

bool loadQtRussian(QTranslator &translator)
{
    return translator.load(QLocale(QLocale::Russian), QStringLiteral("qtbase"), QStringLiteral("_"),
                           QLibraryInfo::path(QLibraryInfo::TranslationsPath));
}
