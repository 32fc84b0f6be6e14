/*
 * Wraps a window-modal Qt progress dialog that a long task feeds with fractions and polls for
 * cancellation.
 */
#include "platform/ProgressDialog.h"

#include "platform/CString.h"

#include <QCoreApplication>
#include <QProgressDialog>

#include <algorithm>

namespace {
constexpr int kSteps = 1000;
}

CProgressDialog::CProgressDialog(CWnd* owner, const char* text)
    : m_dialog(std::make_unique<QProgressDialog>(qm::BytesToDisplay(text), QStringLiteral("Cancel"), 0, kSteps,
                                                 owner ? owner->GetSafeHwnd() : nullptr))
{
    m_dialog->setWindowModality(Qt::WindowModal);
    m_dialog->setMinimumDuration(400);
    m_dialog->setAutoClose(false);
    m_dialog->setAutoReset(false);
    m_dialog->setValue(0);
}

CProgressDialog::~CProgressDialog() = default;

bool CProgressDialog::SetProgress(double fraction)
{
    // Clamped and scaled to 0..999, so 0.5 gives 499 and 1.0 stays one short of the maximum.
    m_dialog->setValue(static_cast<int>(std::clamp(fraction, 0.0, 1.0) * (kSteps - 1)));
    // Lets a click on Cancel arrive before it is tested.
    QCoreApplication::processEvents();
    return !m_dialog->wasCanceled();
}
