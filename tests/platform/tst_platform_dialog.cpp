// These test the dialog layer's own behaviour on a tiny template: layout in dialog units, tab
// order and mnemonics, message tables, the notifications of the controls, Enter/Escape/close,
// the system menu, painting and icons, the modal run.
#include "EventLoop.h"
#include "TestSupport.h"

#include <QAccessible>
#include <QComboBox>
#include <QFontDatabase>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QWheelEvent>

#include <cstdio>

using namespace testsupport;

namespace {

// Checks a dialog layer with MFC-style classes on top of Qt by driving small dialogs and comparing
// both sides: the wrapper's answers and the state of the real Qt widgets. The dialog classes at
// the top are recorders, whose message tables route commands and notifications to handlers that
// log, count or copy what arrived, and the test slots then read those records. A typical test
// creates or opens a dialog, sends keys, mouse events or messages, lets the event loop run where
// work is posted, compares, and ends the dialog. Each test builds its own dialogs; the
// posted-message record is static and is cleared before use.
class TinyDlg : public CDialog {
public:
    explicit TinyDlg(UINT templateId = kTemplateId) : CDialog(templateId) { m_hIcon = AfxLoadIcon(kIconId); }
    // An owner-data combo box asks for these items; itemsAsked counts how often.
    std::vector<std::string> comboItems;
    // Counts requests, not distinct items, and includes requests for an index outside comboItems.
    // The drop-down test uses it to show that a box of 100000 items asks for fewer than 1000
    // texts.
    int itemsAsked = 0;
    // Selects how OnComboGetdispinfo answers: false copies into the buffer the caller supplied,
    // true replaces the caller's pointer with one into comboItems. In the second case the text
    // stays valid only as long as that string is neither changed nor removed.
    bool pointAtOwnText = false;

    // Handlers append here in the order they run, so a test can check which handler answered, how
    // often, and that nothing else was called.
    std::vector<std::string> log;
    std::vector<UINT> sysCommands;
    int paints = 0;
    int iconicPaints = 0;
    // Starts at -2 because GetCurSel uses -1 for no selection; a value of -2 therefore means that
    // the handler has not run yet.
    int selchangeSel = -2;
    CString selchangeText;
    // Copies of the last notification structures, kept so that a test can examine them after the
    // handler has returned.
    NMITEMACTIVATE lastDbl{};
    NMHEADERA lastHdr{};
    int dblCount = 0, hdrCount = 0;
    HICON m_hIcon;
    CListCtrl m_list;
    CComboBox m_combo;

protected:
    // Ties m_list and m_combo to controls 1020 and 1010. The tests use the two members once the
    // window exists, and m_list has no window again after DoModal has returned.
    void DoDataExchange(CDataExchange* pDX) override
    {
        DDX_Control(pDX, 1020, m_list);
        DDX_Control(pDX, 1010, m_combo);
    }
    BOOL OnInitDialog() override
    {
        // The base runs first, so the log entry is written after its initialisation. The modal
        // test expects the log to hold exactly this one entry when its timer fires.
        CDialog::OnInitDialog();
        log.push_back("init");
        return TRUE;
    }
    // Both handlers are entered in the table for the same click of button 3. The two log texts
    // differ so that a test can tell which entry was taken.
    void OnAdd() { log.push_back("add-first"); }
    void OnAddSecond() { log.push_back("add-second"); }
    void OnSelChange()
    {
        // Reads the selection back from the box while the notification is being handled, which
        // shows whether the new selection was already in place by then. With no selection the text
        // stays empty instead of asking for item -1.
        selchangeSel = m_combo.GetCurSel();
        CString s;
        if (selchangeSel >= 0)
            m_combo.GetLBText(selchangeSel, s);
        selchangeText = s;
        log.push_back("selchange");
    }
    void OnDblClk(NMHDR* p, LRESULT* r)
    {
        // NMHDR is the first member of the larger structure, so the pointer can be cast to it.
        // This holds because the table binds the handler to NM_DBLCLK of the list; binding it to a
        // code that carries a different structure would read the wrong memory.
        lastDbl = *reinterpret_cast<NMITEMACTIVATE*>(p);
        ++dblCount;
        *r = 0;
    }
    void OnHdrDblClk(NMHDR* p, LRESULT* r)
    {
        lastHdr = *reinterpret_cast<NMHEADERA*>(p);
        ++hdrCount;
        *r = 0;
    }
    void OnSysCommand(UINT nID, LPARAM lParam)
    {
        sysCommands.push_back(nID);
        // Windows uses the low four bits of a system command internally, so they are masked off
        // before comparing. Command 16 is 0x0010 and stops here, as it belongs to the appended
        // About item; SC_CLOSE and SC_MINIMIZE differ and go on to the base, which carries them
        // out.
        if ((nID & 0xFFF0) != 0x0010)
            CDialog::OnSysCommand(nID, lParam);
    }
    void OnPaint()
    {
        ++paints;
        // A minimised window draws its own icon, and any other state leaves the painting to the
        // base. The separate counter lets a test prove which branch ran.
        if (IsIconic()) {
            ++iconicPaints;
            CPaintDC dc(this);
            // The background is erased into the same device context before the icon is drawn; in
            // the opposite order the erase would cover the icon.
            SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), 0);
            const int cx = GetSystemMetrics(SM_CXICON), cy = GetSystemMetrics(SM_CYICON);
            RECT rect;
            GetClientRect(&rect);
            // Adding 1 before halving rounds an odd remainder up. With a 32 pixel icon, a width of
            // 100 gives (100 - 32 + 1) / 2 = 34, and a width of 101 gives 35 where the exact
            // middle would be 34.5.
            const int x = (rect.right - rect.left - cx + 1) / 2;
            const int y = (rect.bottom - rect.top - cy + 1) / 2;
            dc.DrawIcon(x, y, m_hIcon);
        } else {
            CDialog::OnPaint();
        }
    }
    // Answers WM_QUERYDRAGICON with the handle loaded in the constructor, and paintingAndIcons
    // compares the two.
    HCURSOR OnQueryDragIcon() { return m_hIcon; }
    // Gives the list's texts: the row's number, then "name".
    void OnGetdispinfo(NMHDR* p, LRESULT* r)
    {
        // A reference, not a copy: the text has to be written through the pszText of the structure
        // the list passed in.
        auto& item = reinterpret_cast<NMLVDISPINFOA*>(p)->item;
        // Rows count from 0 and the shown number from 1, so row 1 gives "2" in column 0. The
        // double click test relies on this when it reads the item texts back.
        const std::string text = item.iSubItem == 0 ? qm::FormatInt(item.iItem + 1) : "name";
        // The caller's cchTextMax limits the write, terminator included, so a longer text is cut
        // instead of running past the buffer.
        std::snprintf(item.pszText, static_cast<std::size_t>(item.cchTextMax), "%s", text.c_str());
        *r = 0;
    }
    // Gives the owner-data combo box's texts, copied or (pointAtOwnText) pointed at.
    void OnComboGetdispinfo(NMHDR* p, LRESULT* r)
    {
        auto& item = reinterpret_cast<NMCOMBOBOXEXA*>(p)->ceItem;
        ++itemsAsked;
        const auto i = static_cast<std::size_t>(item.iItem);
        // The index was converted to an unsigned type, so a negative one becomes very large and
        // fails the same comparison as one past the end. In both cases, and when no text was asked
        // for, the caller's item is left as it came.
        if (i < comboItems.size() && (item.mask & CBEIF_TEXT)) {
            if (pointAtOwnText)
                item.pszText = comboItems[i].data();
            else
                std::snprintf(item.pszText, static_cast<std::size_t>(item.cchTextMax), "%s", comboItems[i].c_str());
        }
        *r = 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(TinyDlg, CDialog)
ON_WM_SYSCOMMAND()
ON_WM_PAINT()
ON_WM_QUERYDRAGICON()
ON_BN_CLICKED(3, &TinyDlg::OnAdd)
ON_BN_CLICKED(3, &TinyDlg::OnAddSecond)  // The first match wins, so this entry is never reached.
ON_CBN_SELCHANGE(1010, &TinyDlg::OnSelChange)
ON_NOTIFY(HDN_ITEMDBLCLICKA, 0, &TinyDlg::OnHdrDblClk)
ON_NOTIFY(NM_DBLCLK, 1020, &TinyDlg::OnDblClk)
ON_NOTIFY(LVN_GETDISPINFOA, 1020, &TinyDlg::OnGetdispinfo)
ON_NOTIFY(CBEN_GETDISPINFOA, 1010, &TinyDlg::OnComboGetdispinfo)
END_MESSAGE_MAP()

// In a derived class, its own entry for IDCANCEL wins over CDialog's, and the base's entries still work.
class CancelDlg : public TinyDlg {
public:
    int cancels = 0;
    // Ends the dialog with 77, which is neither IDOK nor IDCANCEL, so the modal result alone tells
    // whether this handler or the base's cancel processing ended it.
    void OnMyCancel()
    {
        ++cancels;
        log.push_back("my-cancel");
        EndDialog(77);
    }
    void OnAddDerived() { log.push_back("add-derived"); }
    DECLARE_MESSAGE_MAP()
};

// Holds just the cancel entry. A lookup for anything else goes on to the table of TinyDlg and from
// there to that of CDialog.
BEGIN_MESSAGE_MAP(CancelDlg, TinyDlg)
ON_BN_CLICKED(IDCANCEL, &CancelDlg::OnMyCancel)
END_MESSAGE_MAP()

QWidget* Ctl(CDialog& d, int id)
{
    return d.ControlWidget(id);
}

// PostDlg counts the messages posted to it, in every instance (one may be gone when they arrive).
class PostDlg : public CDialog {
public:
    PostDlg() : CDialog(kTemplateId) {}
    // Static, so the record outlives the dialog that received the messages. It also carries over
    // between dialogs, which is why a test has to clear it before it starts.
    static inline std::vector<std::pair<WPARAM, LPARAM>> received;
    LRESULT OnPosted(WPARAM w, LPARAM l)
    {
        received.push_back({w, l});
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

// Values from WM_USER upwards are for a window class's own messages, so this one does not collide
// with a system message. The table entry and the posts must use the same constant.
constexpr UINT kPosted = WM_USER + 5;

BEGIN_MESSAGE_MAP(PostDlg, CDialog)
ON_MESSAGE(kPosted, &PostDlg::OnPosted)
END_MESSAGE_MAP()

long Count(const std::vector<std::string>& log, const char* entry)
{
    // The cast makes the result a long, because QCOMPARE needs both sides to have the same type
    // and the expected counts are written as long literals.
    return static_cast<long>(std::count(log.begin(), log.end(), std::string(entry)));
}

}  // namespace

class TestDialog : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this once before the first test, ahead of the template, string and icon ids
    // that the tests look up.
    void initTestCase() { RegisterResources(); }

    void dialogUnitsFollowTheWindowsRule()
    {
        qm::DialogUnits u{6, 13};
        QCOMPARE(u.toPixelsX(50), 75);
        QCOMPARE(u.toPixelsX(7), 11);   // 10.5 rounds half away from zero.
        QCOMPARE(u.toPixelsY(14), 23);  // 22.75 rounds up.
        QCOMPARE(u.toPixelsY(8), 13);

        // The standard 8 points are the desktop's own size, and another size is in proportion.
        const QFont f = qm::DialogFont(8);
        QCOMPARE(f.family(), QApplication::font().family());
        QCOMPARE(f.pointSizeF(), QApplication::font().pointSizeF());
        QCOMPARE(qm::DialogFont(12).pointSizeF(), QApplication::font().pointSizeF() * 1.5);
        const QFontMetrics fm(f);
        const qm::DialogUnits fu = qm::DialogUnitsForFont(f);
        QCOMPARE(fu.baseX, (fm.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") / 26 + 1) / 2);
        QCOMPARE(fu.baseY, fm.height());

        TinyDlg dlg;
        QVERIFY(dlg.Create());
        QWidget* w = dlg.GetSafeHwnd();
        QCOMPARE(w->font().family(), f.family());
        QCOMPARE(w->width(), fu.toPixelsX(240));
        QCOMPARE(w->height(), fu.toPixelsY(150));
        QCOMPARE(Ctl(dlg, IDCANCEL)->geometry(), QRect(fu.toPixelsX(70), fu.toPixelsY(128), fu.toPixelsX(50), fu.toPixelsY(14)));
        QCOMPARE(Ctl(dlg, 1020)->geometry(), QRect(fu.toPixelsX(10), fu.toPixelsY(62), fu.toPixelsX(220), fu.toPixelsY(60)));
        // A combo box's template height includes its list, and the closed box is its own height.
        auto* box = static_cast<QComboBox*>(Ctl(dlg, 1010));
        QCOMPARE(box->y(), fu.toPixelsY(26));
        QVERIFY(box->height() < fu.toPixelsY(60));
        QVERIFY(box->maxVisibleItems() >= 1);
        QCOMPARE(w->windowTitle(), QStringLiteral("Tiny"));
        dlg.EndDialog(IDCANCEL);
    }

    void tabOrderIsTemplateOrderAndFocusStartsOnFirstTabStop()
    {
        TinyDlg dlg;
        QVERIFY(Open(dlg));
        QCOMPARE(QApplication::focusWidget(), Ctl(dlg, IDOK));
        // The list starts with the cancel button because the focus is already on OK. The eighth
        // Tab wraps round to OK, and the Shift+Tab after the loop must wrap the other way, back to
        // the list.
        const int order[] = {IDCANCEL, 3, 1000, 1001, 1002, 1010, 1020, IDOK};
        for (int id : order) {
            // Each key goes to the widget that has the focus at that moment; sending them all to
            // one widget would not follow the chain.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), Ctl(dlg, id));
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), Ctl(dlg, 1020));
        dlg.EndDialog(IDCANCEL);
    }

    void mnemonicsPressButtonsAndFocusAfterStatics()
    {
        TinyDlg dlg;
        QVERIFY(Open(dlg));
        QTest::keyClick(dlg.GetSafeHwnd(), Qt::Key_A, Qt::AltModifier);
        QTRY_COMPARE(std::count(dlg.log.begin(), dlg.log.end(), std::string("add-first")), 1L);
        QCOMPARE(std::count(dlg.log.begin(), dlg.log.end(), std::string("add-second")), 0L);
        // "&Name:" hands its mnemonic to the next tab stop, edit 1000.
        QTest::keyClick(dlg.GetSafeHwnd(), Qt::Key_N, Qt::AltModifier);
        QTRY_COMPARE(QApplication::focusWidget(), Ctl(dlg, 1000));
        // An SS_NOPREFIX static shows its ampersand and has no mnemonic.
        QLabel* nop = nullptr;
        for (auto* l : dlg.GetSafeHwnd()->findChildren<QLabel*>())
            if (l->text().contains("R&D"))
                nop = l;
        QVERIFY(nop);
        QCOMPARE(nop->text(), QStringLiteral("R&D"));
        QVERIFY(!nop->buddy());
        QLabel plain(QStringLiteral("RD"));
        plain.setFont(nop->font());
        QVERIFY(nop->sizeHint().width() > plain.sizeHint().width());  // The '&' is drawn.
        QTest::keyClick(dlg.GetSafeHwnd(), Qt::Key_D, Qt::AltModifier);
        QVERIFY(PostedEventsHandled());
        QCOMPARE(QApplication::focusWidget(), Ctl(dlg, 1000));
        dlg.EndDialog(IDCANCEL);
    }

    void staticTextsAndTheirMnemonics_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("noPrefix");
        QTest::addColumn<bool>("tabStopAfter");
        QTest::addColumn<QString>("shown");  // The label shows this text, '&' still marking a mnemonic.
        QTest::addColumn<bool>("buddy");
        QTest::newRow("mnemonic") << "&Name:" << false << true << "&Name:" << true;
        QTest::newRow("mnemonic, no tab stop after") << "&Name:" << false << false << "Name:" << false;
        QTest::newRow("double ampersand") << "R&&D" << false << true << "R&D" << false;
        QTest::newRow("both, no tab stop after") << "R&&D &Lab" << false << false << "R&D Lab" << false;
        QTest::newRow("SS_NOPREFIX") << "A&B" << true << true << "A&B" << false;
        QTest::newRow("trailing ampersand") << "Ends&" << false << true << "Ends&" << false;
    }
    void staticTextsAndTheirMnemonics()
    {
        QFETCH(QString, text);
        QFETCH(bool, noPrefix);
        QFETCH(bool, tabStopAfter);
        QFETCH(QString, shown);
        QFETCH(bool, buddy);
        qm::DialogTemplate t = TinyTemplate();
        const DWORD style = noPrefix ? SS_NOPREFIX : 0;
        t.controls = {{IDC_STATIC, qm::ControlKind::Static, text.toStdString(), 10, 10, 60, 8, style},
                      {1000, qm::ControlKind::Edit, "", 80, 8, 60, 14, tabStopAfter ? WS_TABSTOP : 0}};
        CDialog dlg(t);
        QVERIFY(dlg.Create());
        auto* label = qobject_cast<QLabel*>(dlg.ControlWidget(IDC_STATIC));
        QCOMPARE(label->text(), shown);
        QCOMPARE(label->buddy() == dlg.ControlWidget(1000), buddy);
        QCOMPARE(QString::fromStdString(dlg.GetDlgItem(IDC_STATIC)->GetWindowText().Bytes()), shown);
        dlg.EndDialog(IDCANCEL);
    }

    // Qt's own button animates a mnemonic press and clicks 100 ms later.
    void mnemonicClicksAtOnce()
    {
        TinyDlg dlg;
        QVERIFY(Open(dlg));
        auto* add = static_cast<QPushButton*>(Ctl(dlg, 3));
        QTest::keyClick(dlg.GetSafeHwnd(), Qt::Key_A, Qt::AltModifier);
        QCOMPARE(Count(dlg.log, "add-first"), 1L);  // It clicked before any event loop ran.
        QVERIFY(!add->isDown());                    // Qt's animation would hold the button down until its late click.
        QVERIFY(PostedEventsHandled());
        QCOMPARE(Count(dlg.log, "add-first"), 1L);  // And no second click comes later.
        add->setEnabled(false);
        QTest::keyClick(dlg.GetSafeHwnd(), Qt::Key_A, Qt::AltModifier);
        QVERIFY(!add->isDown());
        QVERIFY(PostedEventsHandled());
        QCOMPARE(Count(dlg.log, "add-first"), 1L);
        dlg.EndDialog(IDCANCEL);
    }

    // With two buttons of one mnemonic, the key moves the focus between them and clicks neither.
    void sharedMnemonicOnlyMovesTheFocus()
    {
        qm::DialogTemplate t = TinyTemplate();
        t.controls.push_back({4, qm::ControlKind::PushButton, "&Also", 190, 128, 40, 14, WS_TABSTOP});
        CDialog twice(t);
        QVERIFY(Open(twice));
        auto* add = static_cast<QPushButton*>(twice.ControlWidget(3));
        auto* also = static_cast<QPushButton*>(twice.ControlWidget(4));
        QSignalSpy clicksAdd(add, &QPushButton::clicked);
        QSignalSpy clicksAlso(also, &QPushButton::clicked);
        QTest::keyClick(twice.GetSafeHwnd(), Qt::Key_A, Qt::AltModifier);
        QVERIFY(!add->isDown() && !also->isDown());  // No animation would click later.
        QVERIFY(PostedEventsHandled());
        QCOMPARE(clicksAdd.count() + clicksAlso.count(), 0);
        const QWidget* first = QApplication::focusWidget();
        QVERIFY(first == twice.ControlWidget(3) || first == twice.ControlWidget(4));
        QTest::keyClick(twice.GetSafeHwnd(), Qt::Key_A, Qt::AltModifier);
        QVERIFY(QApplication::focusWidget() != first);
        twice.EndDialog(IDCANCEL);
    }

    void eachControlHasTheWrapperOfItsKind()
    {
        TinyDlg dlg;
        QVERIFY(dlg.Create());
        QVERIFY(dynamic_cast<CButton*>(dlg.GetDlgItem(IDOK)));
        QVERIFY(dynamic_cast<CButton*>(dlg.GetDlgItem(3)));
        QVERIFY(dynamic_cast<CEdit*>(dlg.GetDlgItem(1000)));
        QVERIFY(dynamic_cast<CComboBox*>(dlg.GetDlgItem(1010)));
        QVERIFY(dynamic_cast<CListCtrl*>(dlg.GetDlgItem(1020)));
        QVERIFY(dynamic_cast<CStatic*>(dlg.GetDlgItem(IDC_STATIC)));
        QVERIFY(!dlg.GetDlgItem(4711));
        QCOMPARE(dlg.GetDlgItem(1000)->GetSafeHwnd(), Ctl(dlg, 1000));
        CWnd window(dlg.GetSafeHwnd());  // A wrapper of the window asks the dialog.
        QCOMPARE(window.GetDlgItem(1000), dlg.GetDlgItem(1000));
        QVERIFY(!CWnd(Ctl(dlg, 1000)).GetDlgItem(1000));  // A control has no controls.

        // Each kind shows a text and gives back the bytes it was given.
        const std::string cp1252 = "Caf\xE9 &Co";
        for (int id : {IDOK, 1000, IDC_STATIC}) {
            CWnd* c = dlg.GetDlgItem(id);
            c->SetWindowText(cp1252.c_str());
            QCOMPARE(c->GetWindowText().Bytes(), cp1252);
        }
        QCOMPARE(static_cast<QPushButton*>(Ctl(dlg, IDOK))->text(), qm::BytesToDisplay(cp1252));
        QCOMPARE(qobject_cast<QLineEdit*>(Ctl(dlg, 1000))->text(), qm::BytesToDisplay(cp1252));
        QCOMPARE(qobject_cast<QLabel*>(Ctl(dlg, IDC_STATIC))->text(), qm::BytesToDisplay(cp1252));

        // A message to a control goes to its own processing, not the dialog's.
        dlg.GetDlgItem(1000)->SetWindowText("abcd");
        dlg.GetDlgItem(1000)->SendMessage(EM_SETSEL, 1, 3);
        QCOMPARE(qobject_cast<QLineEdit*>(Ctl(dlg, 1000))->selectedText(), QStringLiteral("bc"));
        QCOMPARE(dlg.GetDlgItem(IDOK)->SendMessage(EM_SETSEL, 1, 3), LRESULT(0));
        dlg.EndDialog(IDCANCEL);
    }

    void postedMessagesArriveWhenTheLoopRuns()
    {
        PostDlg::received.clear();
        {
            PostDlg dlg;
            QVERIFY(dlg.Create());
            QVERIFY(dlg.PostMessage(kPosted, 7, 9));
            QVERIFY(CWnd(dlg.GetSafeHwnd()).PostMessage(kPosted, 8, 0));  // It posts through any wrapper of the window.
            QVERIFY(PostDlg::received.empty());
            QCoreApplication::processEvents();
            QCOMPARE(PostDlg::received, (std::vector<std::pair<WPARAM, LPARAM>>{{7, 9}, {8, 0}}));
            QVERIFY(dlg.PostMessage(kPosted, 1, 1));
            dlg.EndDialog(IDCANCEL);
        }
        // The window went before the loop ran, so the message is dropped.
        QCoreApplication::processEvents();
        QCOMPARE(PostDlg::received.size(), size_t(2));
        QVERIFY(!CWnd().PostMessage(kPosted));  // There is no window.
        QLineEdit lone;
        QVERIFY(!CWnd(&lone).PostMessage(kPosted));  // No dialog owns this widget.
    }

    // Qt keeps override cursors on a stack. The end of the inner object's scope may remove its own
    // entry only, so the wait cursor must still be there until the outer one goes as well.
    void waitCursorNests()
    {
        QVERIFY(!QApplication::overrideCursor());
        {
            CWaitCursor outer;
            QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
            {
                CWaitCursor inner;
            }
            QVERIFY(QApplication::overrideCursor());
        }
        QVERIFY(!QApplication::overrideCursor());
    }

    void messageTableFirstMatchAndChaining()
    {
        CancelDlg dlg;
        QVERIFY(dlg.Create());
        // A table entry runs through SendMessage.
        dlg.SendMessage(WM_COMMAND, MAKEWPARAM(3, BN_CLICKED), 0);
        QCOMPARE(dlg.log.back(), std::string("add-first"));
        QCOMPARE(std::count(dlg.log.begin(), dlg.log.end(), std::string("add-second")), 0L);
        // The derived table's IDCANCEL wins over CDialog's OnCancel.
        dlg.SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        QCOMPARE(dlg.cancels, 1);
        QCOMPARE(dlg.GetModalResult(), 77);
        // With no entry anywhere, nothing runs and 0 comes back.
        const size_t before = dlg.log.size();
        QCOMPARE(dlg.SendMessage(WM_COMMAND, MAKEWPARAM(999, BN_CLICKED), 0), LRESULT(0));
        QCOMPARE(dlg.log.size(), before);
        // These look up entries in the tables themselves.
        const qm::MessageEntry* e = qm::FindMessageEntry(dlg.GetMessageMap(), WM_COMMAND, BN_CLICKED, IDOK);
        QVERIFY(e);  // CDialog's IDOK entry is reached through the chain.
        QVERIFY(qm::FindMessageEntry(CDialog::GetThisMessageMap(), WM_PAINT, 0, 0) == nullptr);
        QVERIFY(qm::FindMessageEntry(dlg.GetMessageMap(), WM_PAINT, 0, 0) != nullptr);
        // The application's table sends ID_HELP to OnHelp.
        QVERIFY(qm::FindMessageEntry(CWinApp::GetThisMessageMap(), WM_COMMAND, 0, ID_HELP));
    }

    // Goes in by a real mouse click on the widget, so it covers the step from Qt's button to the
    // message table that a direct SendMessage skips.
    void buttonClickSendsBnClicked()
    {
        TinyDlg dlg;
        QVERIFY(Open(dlg));
        QTest::mouseClick(Ctl(dlg, 3), Qt::LeftButton);
        QCOMPARE(dlg.log.back(), std::string("add-first"));
        dlg.EndDialog(IDCANCEL);
    }

    void comboSelChangeOnlyOnUserPicks()
    {
        TinyDlg dlg;
        QVERIFY(Open(dlg));
        for (const char* s : {"All", "Name", "Age"})
            dlg.m_combo.AddString(s);
        QCOMPARE(dlg.m_combo.GetCount(), 3);
        QCOMPARE(dlg.m_combo.GetCurSel(), -1);
        dlg.m_combo.SetCurSel(0);
        dlg.m_combo.ResetContent();
        for (const char* s : {"All", "Name", "Age"})
            dlg.m_combo.AddString(s);
        dlg.m_combo.SetCurSel(0);
        QCoreApplication::processEvents();
        auto* box = static_cast<QComboBox*>(Ctl(dlg, 1010));
        QCOMPARE(box->currentText(), QStringLiteral("All"));
        QCOMPARE(std::count(dlg.log.begin(), dlg.log.end(), std::string("selchange")), 0L);
        // The user picks with the keyboard.
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Down);
        QCOMPARE(std::count(dlg.log.begin(), dlg.log.end(), std::string("selchange")), 1L);
        QCOMPARE(dlg.selchangeSel, 1);  // The selection had changed when the handler ran.
        QCOMPARE(dlg.selchangeText, CString("Name"));
        // The user picks from the dropped-down list.
        box->showPopup();
        QAbstractItemView* view = box->view();
        QTRY_VERIFY(view->isVisible());
        view->setCurrentIndex(box->model()->index(2, 0));
        QTest::keyClick(view, Qt::Key_Return);
        QTRY_COMPARE(std::count(dlg.log.begin(), dlg.log.end(), std::string("selchange")), 2L);
        QCOMPARE(dlg.selchangeSel, 2);
        QCOMPARE(dlg.selchangeText, CString("Age"));
        // WM_CLEAR leaves no selection and no text, and sends nothing.
        dlg.m_combo.SendMessage(WM_CLEAR);
        QCoreApplication::processEvents();
        QCOMPARE(dlg.m_combo.GetCurSel(), -1);
        QCOMPARE(box->currentText(), QString());
        QCOMPARE(std::count(dlg.log.begin(), dlg.log.end(), std::string("selchange")), 2L);
        // ResetContent leaves no items and no selection, on screen too, whether the box had
        // shown its items yet or not; it sends nothing, and the next user pick is told as
        // before.
        dlg.m_combo.SetCurSel(1);
        dlg.m_combo.ResetContent();
        QCOMPARE(dlg.m_combo.GetCount(), 0);
        QCOMPARE(dlg.m_combo.GetCurSel(), -1);
        QCoreApplication::processEvents();
        QCOMPARE(box->count(), 0);
        QCOMPARE(box->currentText(), QString());
        for (const char* s : {"Paris", "Rome"})
            dlg.m_combo.AddString(s);
        dlg.m_combo.SetCurSel(1);
        dlg.m_combo.ResetContent();
        QCOMPARE(dlg.m_combo.InitStorage(3, 64), 3);
        for (const char* s : {"Oslo", "Lyon", "Graz"})
            dlg.m_combo.AddString(s);
        QCOMPARE(dlg.m_combo.GetCurSel(), -1);
        QCoreApplication::processEvents();
        QCOMPARE(box->count(), 3);
        QCOMPARE(box->currentIndex(), -1);
        QCOMPARE(std::count(dlg.log.begin(), dlg.log.end(), std::string("selchange")), 2L);
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Down);
        QCOMPARE(std::count(dlg.log.begin(), dlg.log.end(), std::string("selchange")), 3L);
        QCOMPARE(dlg.selchangeSel, 0);
        QCOMPARE(dlg.selchangeText, CString("Oslo"));
        dlg.EndDialog(IDCANCEL);
    }

    // In the dropped-down list of many items, keys, the wheel and a click move through it and pick
    // as in any list, the pick tells the dialog once, and the list opens at the selection. All this
    // works alike whether the box holds its texts or asks its dialog for them.
    void comboDropDownMovesAndPicks_data()
    {
        QTest::addColumn<bool>("ownerData");
        QTest::newRow("texts in the box") << false;
        QTest::newRow("owner data") << true;
    }
    void comboDropDownMovesAndPicks()
    {
        QFETCH(bool, ownerData);
        TinyDlg dlg(ownerData ? kOwnerDataComboTemplateId : kTemplateId);
        QVERIFY(Open(dlg));
        constexpr int n = 100000;
        for (int i = 0; i < n; ++i) {
            if (ownerData)
                dlg.comboItems.push_back("item " + qm::FormatInt(i));
            else
                dlg.m_combo.AddString(("item " + qm::FormatInt(i)).c_str());
        }
        if (ownerData)
            QCOMPARE(dlg.m_combo.SetItemCount(n), n);
        QCoreApplication::processEvents();
        auto* box = static_cast<QComboBox*>(Ctl(dlg, 1010));
        QAbstractItemView* view = box->view();
        const auto selchanges = [&] { return std::count(dlg.log.begin(), dlg.log.end(), std::string("selchange")); };
        const auto inSight = [&](int row) {
            return view->viewport()->rect().contains(view->visualRect(box->model()->index(row, 0)));
        };
        box->showPopup();
        QTRY_VERIFY(view->isVisible());
        QVERIFY(view->verticalScrollBar()->isVisible());
        QCOMPARE(view->currentIndex().row(), 0);  // With nothing selected, the list starts at the top.
        QTest::keyClick(view, Qt::Key_Down);
        QCOMPARE(view->currentIndex().row(), 1);
        QTest::keyClick(view, Qt::Key_End);
        QCOMPARE(view->currentIndex().row(), n - 1);
        QVERIFY(inSight(n - 1));
        QTest::keyClick(view, Qt::Key_PageUp);
        const int pageUp = view->currentIndex().row();
        const int shown = view->viewport()->height() / view->visualRect(box->model()->index(0, 0)).height();
        QCOMPARE(pageUp, n - 1 - (shown - 1));  // Page Up from the last row moves back a page, less the row kept in sight.
        QVERIFY(inSight(pageUp));
        QTest::keyClick(view, Qt::Key_Up);
        QCOMPARE(view->currentIndex().row(), pageUp - 1);
        QVERIFY(view->selectionModel()->isSelected(view->currentIndex()));
        QTest::keyClick(view, Qt::Key_Return);
        QTRY_VERIFY(!view->isVisible());
        QCOMPARE(selchanges(), 1L);
        QCOMPARE(dlg.selchangeSel, pageUp - 1);
        QCOMPARE(dlg.selchangeText, CString(("item " + qm::FormatInt(pageUp - 1)).c_str()));
        // Opened again, it is at the selection; then come Home, the wheel and a click on the row under it.
        box->showPopup();
        QTRY_VERIFY(view->isVisible());
        QCOMPARE(view->currentIndex().row(), pageUp - 1);
        QVERIFY(inSight(pageUp - 1));
        // To a screen reader, it is a list whose entries are the items, where they are shown.
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(view);
        QVERIFY(list);
        QCOMPARE(list->role(), QAccessible::List);
        QCOMPARE(list->childCount(), n);
        QAccessibleInterface* picked = list->child(pageUp - 1);
        QVERIFY(picked);
        QCOMPARE(picked->text(QAccessible::Name), QString::fromStdString("item " + qm::FormatInt(pageUp - 1)));
        QCOMPARE(picked->rect().topLeft(), view->viewport()->mapToGlobal(view->visualRect(view->currentIndex()).topLeft()));
        QTest::keyClick(view, Qt::Key_Home);
        QCOMPARE(view->indexAt(QPoint(1, 1)).row(), 0);
        QWheelEvent wheel(QPointF(5, 5), view->viewport()->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(view->viewport(), &wheel);
        const int top = view->indexAt(QPoint(1, 1)).row();
        QVERIFY(top > 0);
        const QRect second = view->visualRect(box->model()->index(top + 1, 0));
        QVERIFY(view->viewport()->rect().contains(second));
        QTest::mouseMove(view->viewport(), second.center());
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, second.center());
        QTRY_VERIFY(!view->isVisible());
        QCOMPARE(selchanges(), 2L);
        QCOMPARE(dlg.selchangeSel, top + 1);
        QCOMPARE(box->currentText(), QString::fromStdString("item " + qm::FormatInt(top + 1)));
        // An owner-data box asked only for what it showed, read or searched, not for every item.
        if (ownerData)
            QVERIFY2(dlg.itemsAsked < 1000, qPrintable(QString::number(dlg.itemsAsked)));
        dlg.EndDialog(IDCANCEL);
    }

    // An owner-data box holds only its count: its texts come from the dialog, wherever they
    // are read (on screen, GetLBText, FindString, the first-letter keys), it takes no texts of
    // its own, and a new count is new items, with nothing selected and nothing told.
    void ownerDataComboAsksItsDialogForTexts()
    {
        TinyDlg plain;
        QVERIFY(Open(plain));
        QCOMPARE(plain.m_combo.SetItemCount(3), CB_ERR);  // A box that holds its texts has no count to set.
        plain.EndDialog(IDCANCEL);

        TinyDlg dlg(kOwnerDataComboTemplateId);
        QVERIFY(Open(dlg));
        CComboBox& combo = dlg.m_combo;
        auto* box = static_cast<QComboBox*>(Ctl(dlg, 1010));
        const auto selchanges = [&] { return std::count(dlg.log.begin(), dlg.log.end(), std::string("selchange")); };
        const auto shownItems = [&] {
            QCoreApplication::processEvents();
            QStringList texts;
            for (int i = 0; i < box->count(); ++i)
                texts << box->itemText(i);
            return texts;
        };
        QCOMPARE(combo.AddString("x"), CB_ERR);
        QCOMPARE(combo.InitStorage(3, 64), CB_ERR);
        QCOMPARE(combo.SetItemCount(-1), CB_ERR);
        QCOMPARE(combo.GetCount(), 0);

        dlg.comboItems = {"Oslo", "Paris", "Pune", "Rome"};
        QCOMPARE(combo.SetItemCount(4), 4);
        QCOMPARE(combo.GetCount(), 4);
        QCOMPARE(combo.GetCurSel(), -1);
        QCOMPARE(shownItems(), (QStringList{"Oslo", "Paris", "Pune", "Rome"}));
        QCOMPARE(box->currentText(), QString());
        CString text;
        combo.GetLBText(2, text);
        QCOMPARE(text, CString("Pune"));
        combo.GetLBText(4, text);
        QCOMPARE(text, CString());
        QCOMPARE(combo.FindString(-1, "p"), 1);
        QCOMPARE(combo.FindString(1, "P"), 2);
        QCOMPARE(combo.SelectString(-1, "ro"), 3);
        QCOMPARE(box->currentText(), QStringLiteral("Rome"));

        // The same count again is other items, so the selection goes, on screen too.
        dlg.comboItems = {"Graz", "Lyon", "Nice", "Bern"};
        QCOMPARE(combo.SetItemCount(4), 4);
        QCOMPARE(combo.GetCurSel(), -1);
        QCOMPARE(shownItems(), (QStringList{"Graz", "Lyon", "Nice", "Bern"}));
        QCOMPARE(box->currentText(), QString());
        QCOMPARE(selchanges(), 0L);

        // The user's first-letter key and arrow pick are each told once with its text.
        box->setFocus();
        QTest::keyClick(box, Qt::Key_N);
        QCOMPARE(selchanges(), 1L);
        QCOMPARE(dlg.selchangeSel, 2);
        QCOMPARE(dlg.selchangeText, CString("Nice"));
        QTest::keyClick(box, Qt::Key_Down);
        QCOMPARE(selchanges(), 2L);
        QCOMPARE(dlg.selchangeText, CString("Bern"));
        QCOMPARE(box->currentText(), QStringLiteral("Bern"));

        // A dialog may point at a text of its own instead of copying it.
        dlg.pointAtOwnText = true;
        combo.GetLBText(1, text);
        QCOMPARE(text, CString("Lyon"));
        QCOMPARE(box->currentText(), QStringLiteral("Bern"));

        combo.ResetContent();
        QCOMPARE(combo.GetCount(), 0);
        QCOMPARE(combo.GetCurSel(), -1);
        QCOMPARE(shownItems(), QStringList());
        QCOMPARE(box->currentText(), QString());
        QCOMPARE(selchanges(), 2L);
        dlg.EndDialog(IDCANCEL);
    }

    // Double clicks are tried on a row, below the rows, on a heading and on a divider. The
    // counters for rows and headings are compared each time, so a click reported to the wrong
    // handler shows as well.
    void listDoubleClicksNotify()
    {
        TinyDlg dlg;
        QVERIFY(Open(dlg));
        CListCtrl& list = dlg.m_list;
        QCOMPARE(list.InsertColumn(0, "No", LVCFMT_LEFT, -1, -1), 0);
        QVERIFY(list.SetColumnWidth(0, 50));
        QCOMPARE(list.InsertColumn(1, "Name"), 1);
        QVERIFY(list.SetColumnWidth(1, 80));
        QVERIFY(list.SetItemCount(3));
        auto* view = list.View();
        QCoreApplication::processEvents();
        QCOMPARE(view->model()->rowCount(), 3);
        // The cell is in the second column, yet the notification and the selection query must both
        // give row 1: a click selects the whole row wherever it lands.
        const QRect row1 = view->visualRect(view->model()->index(1, 1));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, row1.center());
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, row1.center());
        QCOMPARE(dlg.dblCount, 1);
        QCOMPARE(dlg.lastDbl.hdr.code, NM_DBLCLK);
        QCOMPARE(dlg.lastDbl.hdr.idFrom, UINT_PTR(1020));
        QCOMPARE(dlg.lastDbl.iItem, 1);
        QCOMPARE(list.GetNextItem(-1, LVNI_SELECTED), 1);
        // Asks the same question through the raw message, where the start index -1 has to survive
        // the conversion to an unsigned WPARAM.
        QCOMPARE(list.SendMessage(LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED), LRESULT(1));
        QCOMPARE(list.GetItemText(1, 0), CString("2"));
        // Below the last row is still the rows area.
        const QPoint empty(5, view->viewport()->height() - 3);
        // Makes sure the point really is below the three rows; otherwise the expected item index
        // of -1 would test nothing.
        QVERIFY(!view->indexAt(empty).isValid());
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, empty);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, empty);
        QCOMPARE(dlg.dblCount, 2);
        QCOMPARE(dlg.lastDbl.iItem, -1);
        QCOMPARE(dlg.hdrCount, 0);
        // A heading sends HDN_ITEMDBLCLICKA from control 0, with no sorting and no sizing.
        QHeaderView* h = view->header();
        // The column is 80 pixels wide, so 40 pixels in is its middle, well away from the dividers
        // where a double click has another meaning.
        const QPoint onHeading(h->sectionViewportPosition(1) + 40, h->height() / 2);
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, onHeading);
        QTest::mouseDClick(h->viewport(), Qt::LeftButton, {}, onHeading);
        QCOMPARE(dlg.hdrCount, 1);
        QCOMPARE(dlg.lastHdr.hdr.code, HDN_ITEMDBLCLICKA);
        QCOMPARE(dlg.lastHdr.hdr.idFrom, UINT_PTR(0));
        QCOMPARE(dlg.lastHdr.iItem, 1);
        QCOMPARE(dlg.dblCount, 2);
        QCOMPARE(h->sectionSize(0), 50);
        QCOMPARE(h->sectionSize(1), 80);
        // Row 0 still shows "1", so the heading click did not reorder the rows.
        QCOMPARE(list.GetItemText(0, 0), CString("1"));
        // A divider gives neither a heading double click nor a resize to contents.
        const QPoint onDivider(h->sectionViewportPosition(1) + h->sectionSize(1) - 1, h->height() / 2);
        // The point is one pixel inside the right edge of the column, where Qt would normally grip
        // the divider and fit the column to its contents.
        QTest::mouseDClick(h->viewport(), Qt::LeftButton, {}, onDivider);
        QCOMPARE(dlg.hdrCount, 1);
        QCOMPARE(h->sectionSize(1), 80);
        dlg.EndDialog(IDCANCEL);
    }

    void enterPressesTheDefaultButton()
    {
        TinyDlg dlg;
        QVERIFY(Open(dlg));
        Ctl(dlg, 1000)->setFocus();
        QTest::keyClick(Ctl(dlg, 1000), Qt::Key_Return);
        QCOMPARE(dlg.GetModalResult(), IDOK);  // CDialog's table takes IDOK to OnOK, which calls EndDialog(IDOK).
        QVERIFY(!dlg.GetSafeHwnd()->isVisible());
    }

    void escapeAndCloseBoxGiveCancel()
    {
        {
            TinyDlg dlg;
            QVERIFY(Open(dlg));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            QCOMPARE(dlg.GetModalResult(), IDCANCEL);
        }
        {
            CancelDlg dlg;
            QVERIFY(Open(dlg));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            QCOMPARE(dlg.cancels, 1);  // It went through the table's IDCANCEL entry.
            QCOMPARE(dlg.GetModalResult(), 77);
        }
        {
            CancelDlg dlg;
            QVERIFY(Open(dlg));
            dlg.GetSafeHwnd()->close();  // The close box does this.
            QCOMPARE(dlg.sysCommands, std::vector<UINT>{SC_CLOSE});
            QCOMPARE(dlg.cancels, 1);
            QCOMPARE(dlg.GetModalResult(), 77);
        }
    }

    // A static text and the icon are part of the background; every other control keeps its
    // right click.
    void aRightClickOpensTheMenuOnTheBackgroundOnly_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<bool>("opensMenu");
        QTest::newRow("background") << "background" << true;
        QTest::newRow("static text") << "static" << true;
        QTest::newRow("icon") << "icon" << true;
        QTest::newRow("button") << "button" << false;
        QTest::newRow("combo box") << "combo" << false;
        QTest::newRow("list") << "list" << false;
    }
    void aRightClickOpensTheMenuOnTheBackgroundOnly()
    {
        QFETCH(QString, where);
        QFETCH(bool, opensMenu);
        TinyDlg dlg;
        QVERIFY(Open(dlg));
        QWidget* w = dlg.GetSafeHwnd();
        QWidget* target = nullptr;
        for (QLabel* l : w->findChildren<QLabel*>())
            if ((where == "static" && l->text() == "&Name:") || (where == "icon" && !l->pixmap().isNull()))
                target = l;
        if (where == "button")
            target = Ctl(dlg, IDOK);
        if (where == "combo")
            target = Ctl(dlg, 1010);
        if (where == "list")
            target = Ctl(dlg, 1020);
        // A child's geometry is given in its parent's coordinates, so the centre can be used
        // directly as a point in the dialog. The background row takes a point 3 pixels from the
        // lower right corner.
        const QPoint at = target ? target->geometry().center() : QPoint(w->width() - 3, w->height() - 3);
        // Confirms that the point hits a child, or none for the background, before the click is
        // sent, so that a change in layout cannot make a row pass for the wrong reason.
        QVERIFY(where == "background" ? !w->childAt(at) : w->childAt(at) != nullptr);
        QContextMenuEvent click(QContextMenuEvent::Mouse, at, w->mapToGlobal(at));
        QApplication::sendEvent(w, &click);
        QWidget* popup = QApplication::activePopupWidget();
        // Closed before the comparison, because a failing QCOMPARE leaves the function at once and
        // would leave the popup open for the tests that follow.
        if (popup)
            popup->close();
        QCOMPARE(qobject_cast<QMenu*>(popup) != nullptr, opensMenu);
        dlg.EndDialog(IDCANCEL);
    }

    void systemMenuContentsAndRouting()
    {
        TinyDlg dlg;
        QVERIFY(Open(dlg));
        CMenu* menu = dlg.GetSystemMenu(FALSE);
        QVERIFY(menu);
        const auto ids = [menu] {
            std::vector<UINT> found;
            for (const CMenu::Item& item : menu->Items())
                found.push_back(item.id);
            return found;
        };
        QCOMPARE(ids(), (std::vector<UINT>{SC_MINIMIZE, SC_CLOSE}));
        CString about;
        QVERIFY(about.LoadString(101));
        QVERIFY(!CString().LoadString(4711));
        menu->AppendMenu(MF_SEPARATOR);
        menu->AppendMenu(MF_STRING, 16, about);
        QCOMPARE(dlg.GetSystemMenu(FALSE), menu);                            // The window keeps one copy.
        QCOMPARE(ids(), (std::vector<UINT>{SC_MINIMIZE, SC_CLOSE, 0, 16}));  // The 0 is the separator.

        // A right click on the background opens it.
        QWidget* w = dlg.GetSafeHwnd();
        const QPoint background(w->width() - 3, w->height() - 3);
        QVERIFY(!w->childAt(background));
        QContextMenuEvent ev(QContextMenuEvent::Mouse, background, w->mapToGlobal(background));
        QApplication::sendEvent(w, &ev);
        auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY(popup);
        const QList<QAction*> actions = popup->actions();
        QCOMPARE(actions.size(), 4);
        QCOMPARE(actions[0]->text(), QStringLiteral("Mi&nimize"));
        QVERIFY(actions[2]->isSeparator());
        QCOMPARE(actions[3]->text(), QStringLiteral("&About Tiny..."));
        actions[3]->trigger();
        popup->close();
        QTRY_COMPARE(dlg.sysCommands, std::vector<UINT>{16});
        QVERIFY(dlg.GetModalResult() == -1);

        // A right click on a button does not.
        QWidget* ok = Ctl(dlg, IDOK);
        QContextMenuEvent onButton(QContextMenuEvent::Mouse, QPoint(2, 2), ok->mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(ok, &onButton);
        QVERIFY(!QApplication::activePopupWidget());

        // Shift+F10 and the Menu key open it on a focused button.
        ok->setFocus();
        QTest::keyClick(ok, Qt::Key_F10, Qt::ShiftModifier);
        QTRY_VERIFY(qobject_cast<QMenu*>(QApplication::activePopupWidget()));
        QApplication::activePopupWidget()->close();
        QTRY_VERIFY(!QApplication::activePopupWidget());
        QTest::keyClick(ok, Qt::Key_Menu);
        QTRY_VERIFY(qobject_cast<QMenu*>(QApplication::activePopupWidget()));
        QApplication::activePopupWidget()->close();
        QTRY_VERIFY(!QApplication::activePopupWidget());
        // Alt+Space opens it (the window is active again once the popups have gone).
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        ok->setFocus();
        QTest::keyClick(w, Qt::Key_Space, Qt::AltModifier);
        QTRY_VERIFY(qobject_cast<QMenu*>(QApplication::activePopupWidget()));
        popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        // The default processing carries out Minimize.
        popup->actions()[0]->trigger();
        popup->close();
        QVERIFY(!static_cast<QPushButton*>(ok)->isDown());  // The Space did not press the focused button.
        QTRY_COMPARE(dlg.sysCommands.size(), size_t(2));
        QCOMPARE(dlg.sysCommands.back(), SC_MINIMIZE);
        QVERIFY(dlg.IsIconic());
        // Close acts as Cancel.
        dlg.SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
        QCOMPARE(dlg.GetModalResult(), IDCANCEL);
        QVERIFY(dlg.GetSystemMenu(TRUE) == nullptr);
        QCOMPARE(dlg.GetSystemMenu(FALSE)->Items().size(), size_t(2));
    }

    void paintingAndIcons()
    {
        TinyDlg dlg;
        QVERIFY(Open(dlg));
        HICON icon = dlg.m_hIcon;
        QVERIFY(icon);
        QCOMPARE(AfxLoadIcon(kIconId), icon);  // Icons are shared, one handle per resource.
        QCOMPARE(LoadIconA(AfxGetResourceHandle(), MAKEINTRESOURCE(kIconId)), icon);
        QVERIFY(AfxLoadIcon(4711) == nullptr);
        QCOMPARE(GetSystemMetrics(SM_CXICON), 32);
        QCOMPARE(GetSystemMetrics(SM_CYICON), 32);
        dlg.SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
        dlg.SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
        // Each slot holds the icon now, so setting it again gives it back as the one before.
        QCOMPARE(reinterpret_cast<HICON>(dlg.SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon))), icon);
        QCOMPARE(reinterpret_cast<HICON>(dlg.SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon))), icon);
        QCOMPARE(dlg.GetSafeHwnd()->windowIcon().cacheKey(), icon->icon.cacheKey());
        QCOMPARE(reinterpret_cast<HICON>(dlg.SendMessage(WM_QUERYDRAGICON)), icon);
        // The icon static shows the icon.
        QLabel* iconLabel = nullptr;
        for (auto* l : dlg.GetSafeHwnd()->findChildren<QLabel*>())
            if (!l->pixmap().isNull())
                iconLabel = l;
        QVERIFY(iconLabel);
        QCOMPARE(iconLabel->size(), QSize(32, 32));

        // Every paint goes through the table.
        const int before = dlg.paints;
        dlg.GetSafeHwnd()->repaint();
        QVERIFY(dlg.paints > before);
        QCOMPARE(dlg.iconicPaints, 0);

        // Minimised, the handler's branch draws the icon in the middle.
        std::vector<std::pair<int, int>> drawn;
        qm::SetDrawIconObserver([&](CWnd*, int x, int y, HICON h) {
            if (h == icon)
                drawn.push_back({x, y});
        });
        dlg.SendMessage(WM_SYSCOMMAND, SC_MINIMIZE, 0);
        QVERIFY(dlg.IsIconic());
        dlg.SendMessage(WM_PAINT);
        qm::SetDrawIconObserver(nullptr);
        QCOMPARE(dlg.iconicPaints, 1);
        RECT rc;
        dlg.GetClientRect(&rc);
        QCOMPARE(drawn.size(), size_t(1));
        QCOMPARE(drawn[0].first, (rc.right - 32 + 1) / 2);
        QCOMPARE(drawn[0].second, (rc.bottom - 32 + 1) / 2);
        const QImage img = qm::LastOffscreenPaint(&dlg);
        QVERIFY(!img.isNull());
        const QColor centre = img.pixelColor(drawn[0].first + 16, drawn[0].second + 16);
        QCOMPARE(centre, QColor(200, 30, 30));        // The icon shows here.
        QCOMPARE(img.pixelColor(0, 0).alpha(), 255);  // The erased background shows here.
        dlg.EndDialog(IDCANCEL);
    }

    void doModalRunsItsOwnLoopCentredAndReturnsTheEndId()
    {
        TinyDlg dlg;
        bool checked = false;
        QRect geometry;
        QTimer::singleShot(0, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal == dlg.GetSafeHwnd()) {
                checked = dlg.IsRunningModal() && dlg.log == std::vector<std::string>{"init"};
                geometry = modal->frameGeometry();
                QTest::keyClick(modal, Qt::Key_Escape);
            }
            if (dlg.IsRunningModal() && dlg.GetModalResult() == -1)
                dlg.EndDialog(-5);  // Every path closes it.
        });
        QCOMPARE(dlg.DoModal(), INT_PTR(IDCANCEL));
        QVERIFY(checked);
        QVERIFY(!dlg.GetSafeHwnd());  // The window is gone with the run.
        QVERIFY(!dlg.m_list.GetSafeHwnd());
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        QVERIFY(qAbs(geometry.center().x() - screen.center().x()) <= 2);
        QVERIFY(qAbs(geometry.center().y() - screen.center().y()) <= 2);

        // A second dialog opens centred over its owner.
        TinyDlg owner;
        QVERIFY(Open(owner));
        owner.GetSafeHwnd()->move(40, 30);
        QTRY_COMPARE(owner.GetSafeHwnd()->pos(), QPoint(40, 30));
        struct ChildOf : CDialog {
            using CDialog::CDialog;
        };
        ChildOf inner(kTemplateId, &owner);
        QPoint innerCentre, ownerCentre;
        QTimer::singleShot(0, [&] {
            if (QWidget* m = QApplication::activeModalWidget()) {
                innerCentre = m->geometry().center();
                ownerCentre = owner.GetSafeHwnd()->geometry().center();
            }
            if (inner.IsRunningModal() && inner.GetModalResult() == -1)
                inner.EndDialog(IDOK);
        });
        QCOMPARE(inner.DoModal(), INT_PTR(IDOK));
        QVERIFY((innerCentre - ownerCentre).manhattanLength() <= 4);
        owner.EndDialog(IDCANCEL);
    }

    // The dialog is ended before its loop has started waiting. DoModal must notice that and return
    // 42, or it would wait for an end that has already happened.
    void endDialogInsideOnInitDialogEndsAtOnce()
    {
        struct Quick : CDialog {
            Quick() : CDialog(kTemplateId) {}
            BOOL OnInitDialog() override
            {
                CDialog::OnInitDialog();
                EndDialog(42);
                return TRUE;
            }
        } dlg;
        QCOMPARE(dlg.DoModal(), INT_PTR(42));
    }
};

// Provides the main function that creates the application object and runs the tests. The include
// after it brings in the code moc generates for Q_OBJECT, which is needed because the class is
// defined in this source file and not in a header.
QTEST_MAIN(TestDialog)
#include "tst_platform_dialog.moc"
