#include "error_display.h"

#include "messages/error_text.h"

#include <QApplication>
#include <QMessageBox>
#include <QScreen>

namespace {

// How far each box stands from the one below it: enough for the stack to show.
constexpr int kStackStep = 24;

// Each box on top of the last, a step down and to the right of it, so that
// thirty boxes do not look like one that will not go away; from the screen's
// corner again where the next step would leave the screen.
void placeOnTopOf(QWidget *below, QMessageBox &box)
{
    if (!below)
        return; // the first stands where a box stands
    box.adjustSize();
    QPoint at = below->pos() + QPoint(kStackStep, kStackStep);
    if (const QScreen *screen = below->screen()) {
        const QRect room = screen->availableGeometry();
        if (!room.contains(QRect(at, box.frameSize())))
            at = room.topLeft() + QPoint(kStackStep, kStackStep);
    }
    box.move(at);
}

} // namespace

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
            placeOnTopOf(qobject_cast<QMessageBox *>(QApplication::activeModalWidget()), box);
            box.exec();
        },
        Qt::QueuedConnection);
}
