#pragma once

#include "messages/message.h"
#include "russian_texts.h"

#include <QString>

// Where every failure that leaves a handler or a tick is shown: a modal box
// titled with the application's name, a stop icon and one OK.
class ErrorDisplay {
public:
    // The box opens once the running handler has returned: a Qt timer is not
    // fired again while its handler runs, and the run must go on behind the box.
    void show(const messages::Message &message) const;
    // A failure the table has no words for, shown as it is.
    void show(const QString &message) const;

private:
    RussianTexts russian_;
};
