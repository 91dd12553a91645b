#include "error_display.h"

#include "messages/error_text.h"

#include <QApplication>
#include <QMessageBox>

void ErrorDisplay::show(const messages::Message &message) const
{
    show(russian_(message));
}

void ErrorDisplay::show(const QString &message) const
{
    const QString text = QString::fromStdU32String(errorBoxText(message.toStdU32String()));
    QMetaObject::invokeMethod(
        qApp,
        [text] {
            QMessageBox box(QMessageBox::Critical, QGuiApplication::applicationDisplayName(), text,
                            QMessageBox::Ok);
            box.exec();
        },
        Qt::QueuedConnection);
}
