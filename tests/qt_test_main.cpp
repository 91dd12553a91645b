// Widget tests need one QApplication that outlives every test and dies before
// Qt's own statics do.

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Слогофон"));
    return RUN_ALL_TESTS();
}
