#include "window_accessibility.h"

#include "frmMain.h"

#include <QAccessibleWidget>

namespace {

// Asked by class, from the object's own class up to QObject: the window is
// known by its type, so that a rename of the class cannot pass unnoticed.
QAccessibleInterface *mainWindowInterface(const QString &, QObject *object)
{
    if (object && object->metaObject()->inherits(&TForm1::staticMetaObject))
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Window);
    return nullptr;
}

} // namespace

void announceMainWindowAsWindow()
{
    QAccessible::installFactory(mainWindowInterface);
}
