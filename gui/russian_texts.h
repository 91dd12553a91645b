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

// Qt's own texts (a field's context menu, a box's buttons, the command
// line's help and complaints) in Russian as the windows' own, whatever the
// locale, from the Qt translations the system has, for the rest of the
// application's life; they stay English where it has none. Once: a second
// call does nothing.
void installQtRussian();

// A text of the window's own.
QString windowText(messages::Text text);
