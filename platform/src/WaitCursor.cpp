/*
 * Shows the wait cursor during the object's lifetime; nested objects stack.
 */
#include "platform/WaitCursor.h"

#include <QApplication>

CWaitCursor::CWaitCursor()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

CWaitCursor::~CWaitCursor()
{
    QApplication::restoreOverrideCursor();
}
