// These test the file dialog and the progress dialog of the layer, as real Qt widgets: the
// filter and the default extension a file dialog is given, the path it answers, a cancel; a
// progress dialog that tells its caller once the user cancelled.
#include "platform/FileDialog.h"
#include "platform/ProgressDialog.h"

#include <QApplication>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProgressDialog>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// Acts on the next file dialog once it is open, and closes it on every path.
void WhenFileDialogOpens(const std::function<void(QFileDialog*)>& act)
{
    // The caller goes on to block in DoModal, so the work is queued first and runs from the
    // dialog's own event loop. The lambda copies act, since the reference may be gone by the time
    // the timer fires.
    QTimer::singleShot(0, [act] {
        QFileDialog* dialog = nullptr;
        // The condition assigns as it tests: it polls for up to 3000 ms until the active modal
        // widget is a QFileDialog. On a timeout dialog stays null and act is skipped.
        if (QTest::qWaitFor([&] { return (dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())); }, 3000))
            act(dialog);
        // If act left the dialog open, DoModal would keep waiting, so it is rejected here.
        if (dialog && dialog->isVisible())
            dialog->reject();
    });
}

class PickersTest : public QObject {
    Q_OBJECT

private slots:
    void aSaveDialogTakesTheFilterAndAddsTheExtension()
    {
        QTemporaryDir dir;
        QStringList filters;
        QString suffix;
        WhenFileDialogOpens([&](QFileDialog* dialog) {
            filters = dialog->nameFilters();
            suffix = dialog->defaultSuffix();
            dialog->setOption(QFileDialog::DontConfirmOverwrite);
            // The name has no extension; the default suffix csv turns roster into the roster.csv
            // expected below.
            dialog->selectFile(dir.filePath(QStringLiteral("roster")));
            // accept is a protected slot of QFileDialog, so it is called by name through the
            // meta-object.
            QMetaObject::invokeMethod(dialog, "accept");
        });
        // Bars separate label and pattern in turn, and a last bar ends the string. Its two pairs
        // give two name filters, which carry the labels alone.
        CFileDialog dialog(FALSE, "csv", "students.csv", 0, "CSV files (*.csv)|*.csv|All files (*)|*|");
        QCOMPARE(dialog.DoModal(), INT_PTR(IDOK));
        QCOMPARE(filters, (QStringList{"CSV files (*.csv)", "All files (*)"}));
        QCOMPARE(suffix, QStringLiteral("csv"));
        QCOMPARE(QString::fromStdString(dialog.GetPathName().Bytes()), dir.filePath(QStringLiteral("roster.csv")));
    }

    void aCancelledDialogAnswersCancel()
    {
        WhenFileDialogOpens([](QFileDialog* dialog) { dialog->reject(); });
        CFileDialog dialog(TRUE, "csv");
        QCOMPARE(dialog.DoModal(), INT_PTR(IDCANCEL));
        QCOMPARE(dialog.GetPathName().Bytes(), std::string());
    }

    void theSeamAnswersInsteadOfTheDialog()
    {
        std::vector<qm::FileDialogRequest> asked;
        // The handler supplies the path itself, so no timer is set up to work a dialog. It records
        // each request for the checks below.
        const qm::FileDialogHandler previous = qm::SetFileDialogHandler([&](const qm::FileDialogRequest& r) {
            asked.push_back(r);
            return std::string("/picked/file.csv");
        });
        CFileDialog dialog(FALSE, "csv", "students.csv");
        QCOMPARE(dialog.DoModal(), INT_PTR(IDOK));
        qm::SetFileDialogHandler(previous);
        QCOMPARE(dialog.GetPathName().Bytes(), std::string("/picked/file.csv"));
        QCOMPARE(asked.size(), std::size_t(1));
        QVERIFY(!asked[0].open);
        QCOMPARE(asked[0].fileName, std::string("students.csv"));
    }

    void aProgressDialogTellsOfACancel()
    {
        QWidget owner;
        CWnd ownerWnd(&owner);
        CProgressDialog progress(&ownerWnd, "Reading…");
        QVERIFY(progress.SetProgress(0.1));
        // The Qt dialog is looked up as a child of the owner, after a first SetProgress has
        // returned true.
        auto* dialog = owner.findChild<QProgressDialog*>();
        QVERIFY(dialog);
        QCOMPARE(dialog->labelText(), QStringLiteral("Reading…"));
        // The cancel shows up in the return value of the next SetProgress call.
        dialog->cancel();
        QVERIFY(!progress.SetProgress(0.2));
    }

    // Before the dialog shows itself, as after, the owner's window gets no key, Escape there
    // cancels, and the last step takes no cancel.
    void aProgressDialogKeepsKeysFromItsOwnerAndEndsInAStepThatCannotBeCancelled()
    {
        struct Owner : QWidget {
            int keys = 0;
            void keyPressEvent(QKeyEvent*) override { ++keys; }
        } owner;
        owner.show();
        CWnd ownerWnd(&owner);
        {
            CProgressDialog progress(&ownerWnd, "Reading…");
            QTest::keyClick(&owner, Qt::Key_A);
            QVERIFY(progress.SetProgress(0.1));
            QTest::keyClick(&owner, Qt::Key_Escape);
            QVERIFY(!progress.SetProgress(0.2));
            QVERIFY(!progress.BeginLastStep("Saving…", true));
        }
        {
            CProgressDialog progress(&ownerWnd, "Reading…");
            QVERIFY(progress.BeginLastStep("Saving…", true));
            auto* dialog = owner.findChild<QProgressDialog*>();
            QVERIFY(dialog && dialog->isVisible());
            QCOMPARE(dialog->labelText(), QStringLiteral("Saving…"));
            QTest::keyClick(&owner, Qt::Key_Escape);
            QVERIFY(progress.SetProgress(1.0));
        }
        QCOMPARE(owner.keys, 0);
        QTest::keyClick(&owner, Qt::Key_A);  // Once the work is done, keys are the window's again.
        QCOMPARE(owner.keys, 1);
    }
};

}  // namespace

QTEST_MAIN(PickersTest)
#include "tst_platform_pickers.moc"
