#pragma once

#include "messages/message.h"

#include <QString>
#include <QTranslator>

// The table's messages as the window shows them: in Russian, whatever the
// locale, from the same translations the command line uses.
class RussianTexts {
public:
    RussianTexts();

    QString operator()(const messages::Message &message) const;

private:
    QTranslator translator_;
};

// Qt's own texts (a field's context menu, ...) in Russian, from the Qt
// translations the system has; false when it has none, and they stay English.
bool loadQtRussian(QTranslator &translator);

// A text of the window's own.
QString windowText(messages::Text text);
