#include "window_accessibility.h"

#include "frmMain.h"

#include <QAccessibleWidget>

namespace {

QAccessibleInterface *mainWindowInterface(const QString &className, QObject *object)
{
    if (className == QLatin1String("TForm1") && object && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Window);
    return nullptr;
}

} // namespace

void announceMainWindowAsWindow()
{
    QAccessible::installFactory(mainWindowInterface);
}
