#include "russian_texts.h"

#include <QCoreApplication>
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

void installQtRussian()
{
    QCoreApplication *app = QCoreApplication::instance();
    const QString name = QStringLiteral("qtbase_ru");
    if (!app || app->findChild<QTranslator *>(name, Qt::FindDirectChildrenOnly))
        return;
    // The application's child: it lives as long as the texts are shown, and
    // marks them as installed, even where the system has none to load.
    auto *translator = new QTranslator(app);
    translator->setObjectName(name);
    if (translator->load(QLocale(QLocale::Russian), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator);
}
