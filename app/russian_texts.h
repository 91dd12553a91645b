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

// A text of the window's own.
QString windowText(messages::Text text);
