#pragma once

#include <QString>
#include <QTest>
#include <QWidget>

// Types text as key presses, also characters beyond ASCII (QTest::keyClicks knows ASCII only).
inline void Type(QWidget* w, const QString& text)
{
    for (QChar c : text) {
        QTest::sendKeyEvent(QTest::Press, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}
