/*
 * Runs the roster window: a list of students, filtered by a key and value and sorted by a column.
 * The list and the Value box hold counts, not texts, and ask for each text as it is shown.
 * RefreshList decides which records the rows stand for and keeps them in m_shownPositions;
 * PositionOfRow and RowOfPosition translate between rows and positions in g_store.m_records. Any
 * change of filter or order must therefore end in RefreshList. Searches run in short slices, which
 * the window carries on by posting messages to itself.
 */
#include "QuillmereDlg.h"

#include "AboutDlg.h"
#include "ProgramResources.h"
#include "RosterMenus.h"

#include "GpaText.h"
#include "StudentStore.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <string>

namespace {

struct Column {
    const char* heading;
    int width;  // The width counts pixels.
};
constexpr std::array<Column, 6> kColumns{{
    {"No", 50},
    {"Name", 80},
    {"Age", 50},
    {"City", 70},
    {"Country", 60},
    {"GPA", 50},
}};
// One column number indexes the headings, the menu entries and the sort, so the build stops when
// their lengths differ.
static_assert(kColumns.size() == RosterSort::kColumns);
static_assert(quillmere::kSortEntries.size() == RosterSort::kColumns);

// "All" comes first because ResetFilter selects entry 0. OnCbnSelchangeKey compares the chosen
// text with these same words, so a word changed here must change there too.
constexpr std::array<const char*, 6> kKeyTexts{"All", "Name", "Age", "City", "Country", "GPA"};

// Copies a shown text into a control's room of size bytes (with its zero), cut to fit.
void CopyShown(std::string_view shown, char* room, std::size_t size)
{
    // The size must be at least 1, or size - 1 would wrap round to a huge number; the notification
    // handlers check this before they call. With room for 4 bytes, "Paris" becomes "Par" and the
    // zero.
    const std::size_t n = std::min(shown.size(), size - 1);
    std::memcpy(room, shown.data(), n);
    room[n] = '\0';
}

}  // namespace

// Commands such as undo, find and print are mapped here for the accelerator keys and also told
// apart in OnSysCommand for the system menu. The sort commands use one instance of a template for
// each column, since a command handler takes no argument that could name the column.
BEGIN_MESSAGE_MAP(CQuillmereDlg, CDialog)
ON_WM_SYSCOMMAND()
ON_WM_PAINT()
ON_WM_DESTROY()
ON_WM_QUERYDRAGICON()
ON_BN_CLICKED(IDOK, &CQuillmereDlg::OnBnClickedOk)
ON_BN_CLICKED(IDCANCEL, &CQuillmereDlg::OnBnClickedCancel)
ON_BN_CLICKED(IDC_BUTTON_SIMULATE, &CQuillmereDlg::OnBnClickedSimulate)
ON_CBN_SELCHANGE(IDC_COMBO_KEY, &CQuillmereDlg::OnCbnSelchangeKey)
ON_CBN_SELCHANGE(IDC_COMBO_VALUE, &CQuillmereDlg::OnCbnSelchangeValue)
ON_NOTIFY(CBEN_GETDISPINFOA, IDC_COMBO_VALUE, &CQuillmereDlg::OnCbenGetdispinfoValue)
ON_BN_CLICKED(IDC_BUTTON_ADD, &CQuillmereDlg::OnBnClickedAdd)
ON_BN_CLICKED(IDC_BUTTON_EDIT, &CQuillmereDlg::OnBnClickedEdit)
ON_BN_CLICKED(IDC_BUTTON_DELETE, &CQuillmereDlg::OnBnClickedDelete)
ON_BN_CLICKED(IDC_BUTTON_DELETE_ALL, &CQuillmereDlg::OnBnClickedDeleteAll)
ON_NOTIFY(HDN_ITEMDBLCLICKA, 0, &CQuillmereDlg::OnHdnItemdblclickList)
ON_NOTIFY(NM_DBLCLK, IDC_LIST_STUDENTS, &CQuillmereDlg::OnNMDblclkList)
ON_NOTIFY(LVN_GETDISPINFOA, IDC_LIST_STUDENTS, &CQuillmereDlg::OnLvnGetdispinfoList)
ON_NOTIFY(LVN_COLUMNCLICK, IDC_LIST_STUDENTS, &CQuillmereDlg::OnLvnColumnclickList)
ON_NOTIFY(NM_RCLICK, IDC_LIST_STUDENTS, &CQuillmereDlg::OnNMRclickList)
ON_COMMAND(IDM_EXPORT_CSV, &CQuillmereDlg::OnExportCsv)
ON_COMMAND(IDM_IMPORT_CSV, &CQuillmereDlg::OnImportCsv)
ON_COMMAND(quillmere::SortCommand(0), &CQuillmereDlg::OnSortCommand<0>)
ON_COMMAND(quillmere::SortCommand(1), &CQuillmereDlg::OnSortCommand<1>)
ON_COMMAND(quillmere::SortCommand(2), &CQuillmereDlg::OnSortCommand<2>)
ON_COMMAND(quillmere::SortCommand(3), &CQuillmereDlg::OnSortCommand<3>)
ON_COMMAND(quillmere::SortCommand(4), &CQuillmereDlg::OnSortCommand<4>)
ON_COMMAND(quillmere::SortCommand(5), &CQuillmereDlg::OnSortCommand<5>)
ON_MESSAGE(WM_QUILLMERE_LOAD_FAILURE, &CQuillmereDlg::OnShowLoadFailure)
ON_MESSAGE(WM_QUILLMERE_FIND_WORK, &CQuillmereDlg::OnFindWork)
ON_COMMAND(IDM_UNDO, &CQuillmereDlg::OnUndo)
ON_COMMAND(IDM_REDO, &CQuillmereDlg::OnRedo)
ON_COMMAND(IDM_FIND, &CQuillmereDlg::OnFind)
ON_COMMAND(IDM_FIND_NEXT, &CQuillmereDlg::OnFindNext)
ON_COMMAND(IDM_FIND_PREVIOUS, &CQuillmereDlg::OnFindPrevious)
ON_COMMAND(IDM_PRINT, &CQuillmereDlg::OnPrint)
ON_COMMAND(IDM_EXPORT_PDF, &CQuillmereDlg::OnExportPdf)
ON_COMMAND(IDM_STATISTICS, &CQuillmereDlg::OnStatistics)
END_MESSAGE_MAP()

CQuillmereDlg::CQuillmereDlg()
    : CDialog((quillmere::EnsureResources(), IDD_QUILLMERE_DIALOG), nullptr), m_nFilterMode(FILTER_ALL),
      m_hIcon(LoadIconA(AfxGetResourceHandle(), MAKEINTRESOURCE(IDR_MAINFRAME))), m_valueItems(g_store.m_records),
      m_history(g_store), m_sort(g_store.m_records), m_find(g_store.m_records)
{
}

// The store is global and outlives this window, while its listener holds a pointer to the window.
// The tickets are given back here so that no later change calls a window that is gone.
CQuillmereDlg::~CQuillmereDlg()
{
    for (const auto& ticket : {m_changeTicket, m_reloadTicket})
        if (ticket)
            g_store.Changes().Forget(*ticket);
}

// The column must be from 0 to 5; it is not checked.
const char* CQuillmereDlg::Heading(int column)
{
    return kColumns[static_cast<std::size_t>(column)].heading;
}

void CQuillmereDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_LIST_STUDENTS, m_listStudents);
    DDX_Control(pDX, IDC_COMBO_KEY, m_comboKey);
    DDX_Control(pDX, IDC_COMBO_VALUE, m_comboValue);
    DDX_Control(pDX, IDC_STATIC_NOTE, m_note);
    // These two carry the chosen texts into m_strValue and m_strKey, which RefreshList and
    // OnCbnSelchangeKey read; both call sites run UpdateData(TRUE) first.
    DDX_CBString(pDX, IDC_COMBO_VALUE, m_strValue);
    DDX_CBString(pDX, IDC_COMBO_KEY, m_strKey);
}

BOOL CQuillmereDlg::OnInitDialog()
{
    // The base call comes first because it runs the data exchange that binds m_listStudents and
    // the other controls used below.
    CDialog::OnInitDialog();

    if (CMenu* pSysMenu = GetSystemMenu(FALSE)) {
        CString strAboutMenu;
        if (strAboutMenu.LoadString(IDS_ABOUTBOX) && !strAboutMenu.IsEmpty()) {
            pSysMenu->AppendMenu(MF_SEPARATOR);
            pSysMenu->AppendMenu(MF_STRING, IDM_ABOUTBOX, strAboutMenu);
        }
        pSysMenu->AppendMenu(MF_SEPARATOR);
        pSysMenu->AppendMenu(MF_STRING, IDM_UNDO, "&Undo");
        pSysMenu->AppendMenu(MF_STRING, IDM_REDO, "&Redo");
        UpdateHistoryMenu();
        pSysMenu->AppendMenu(MF_SEPARATOR);
        pSysMenu->AppendMenu(MF_STRING, IDM_FIND, "&Find…\tCtrl+F");
        pSysMenu->AppendMenu(MF_STRING, IDM_EXPORT_CSV, "&Export to CSV…");
        pSysMenu->AppendMenu(MF_STRING, IDM_IMPORT_CSV, "&Import from CSV…");
        pSysMenu->AppendMenu(MF_STRING, IDM_PRINT, "Print…\tCtrl+P");
        pSysMenu->AppendMenu(MF_STRING, IDM_EXPORT_PDF, "Export to P&DF…");
        pSysMenu->AppendMenu(MF_STRING, IDM_STATISTICS, "&Statistics…");
        pSysMenu->AppendMenu(MF_SEPARATOR);
        // The entries follow the columns' order, so a column's number picks both its command and
        // its text.
        for (int column = 0; column < static_cast<int>(kColumns.size()); ++column)
            pSysMenu->AppendMenu(MF_STRING, quillmere::SortCommand(column), quillmere::kSortEntries[column]);
        CheckSortEntry(*pSysMenu);
    }
    // Delete is the desktop's key for removing what is selected in a list.
    qm::AddAccelerators(*this, {{"Ctrl+Z", IDM_UNDO},
                                {"Ctrl+Shift+Z", IDM_REDO},
                                {"Ctrl+Y", IDM_REDO},
                                {"Del", IDC_BUTTON_DELETE},
                                {"Ctrl+F", IDM_FIND},
                                {"F3", IDM_FIND_NEXT},
                                {"Shift+F3", IDM_FIND_PREVIOUS},
                                {"Ctrl+P", IDM_PRINT}});
    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);

    // The columns must exist before ResetFilter, because RefreshList fits column 0 to its widest
    // number.
    for (int i = 0; i < static_cast<int>(kColumns.size()); ++i) {
        m_listStudents.InsertColumn(i, kColumns[i].heading, LVCFMT_LEFT, -1, -1);
        m_listStudents.SetColumnWidth(i, kColumns[i].width);
    }
    RestorePlacement();

    // The check keeps a second initialisation of the same object from listening twice.
    if (!m_changeTicket)
        m_changeTicket = g_store.Changes().Listen([this](const RosterChange& change) { OnRosterChange(change); });
    // The list gets its first rows before the window starts to follow the server or watch the
    // file.
    ResetFilter();
    if (g_store.OnServer())
        StartFollowingServer();

    // After a Restore from the Trash, or a backup copied back, the window sees the file change under it.
    if (!g_store.OnServer()) {
        if (const RosterPlace& place = g_store.Place(); place.unsafe.empty() && !place.file.empty())
            m_fileWatcher = std::make_unique<qm::FileWatcher>(place.file, [this] { OnRosterFileChanged(); });
    }

    if (g_store.LoadFailure().Failed()) {
        // The warning is posted for after the window is up, so that it has a window to stand over.
        PostMessage(WM_QUILLMERE_LOAD_FAILURE);
    }
    return TRUE;
}

LRESULT CQuillmereDlg::OnShowLoadFailure(WPARAM, LPARAM)
{
    // The failure is read from the store when the message arrives, not carried in it, so the text
    // tells the store's state at that moment.
    const StoreFailure& failure = g_store.LoadFailure();
    if (g_store.OnServer()) {
        const std::string text = "The roster on the server " + g_store.RosterName() + " could not be read: could not " +
                                 failure.operation + " (" + failure.reason + ").\n\nQuillmere keeps trying to reach it.";
        MessageBox(text.c_str(), nullptr, MB_OK | MB_ICONWARNING);
        return 0;
    }
    const std::string text = "The roster file \"" + g_store.DataFilePath() + "\" could not be read: " + failure.reason +
                             ".\n\nChanges will not be saved over that file.";
    MessageBox(text.c_str(), nullptr, MB_OK | MB_ICONWARNING);
    return 0;
}

// Goes back to the whole roster: the Value box is emptied, as "All" needs no value, and the Key
// box is filled afresh. The sort is left as it was.
void CQuillmereDlg::ResetFilter()
{
    m_comboKey.ResetContent();
    m_comboValue.ResetContent();
    m_valueItems.Clear();

    for (const char* key : kKeyTexts)
        m_comboKey.AddString(key);
    m_comboKey.SetCurSel(0);

    // The mode is set directly here, without going through OnCbnSelchangeKey.
    m_nFilterMode = FILTER_ALL;
    RefreshList();
}

void CQuillmereDlg::RefreshList()
{
    // A search still going on was for the rows as they were.
    if (m_find.Searching()) {
        m_find.CancelSearch();
        if (m_findDlg)
            m_findDlg->ShowResult(FindResult{.found = true});  // There is nothing left to say.
    }
    // The rows and their positions are dropped together, so that no row is looked up in a list
    // made for another filter.
    m_listStudents.DeleteAllItems();
    m_shownPositions.clear();
    // The "No" column shows every position whole, the largest the roster holds included.
    m_listStudents.FitColumnToText(0, qm::FormatInt(static_cast<int>(g_store.m_records.size())).c_str());

    PositionList positions;
    switch (m_nFilterMode) {
    case FILTER_ALL:
        // Without filter or sort, row n is record n, so m_shownPositions stays empty and a count
        // is enough. Arrange(nullptr) orders the whole roster; the filtered case below passes the
        // positions to order.
        if (m_sort.Sorted())
            m_shownPositions = m_sort.Arrange(nullptr);
        // Sorted() is asked again because a sort that runs out of memory leaves the list in the
        // file's order; the count must then come from the records.
        m_listStudents.SetItemCount(static_cast<int>(m_sort.Sorted() ? m_shownPositions.size() : g_store.m_records.size()));
        TellSortLeft();
        TellStatistics();
        return;
    case FILTER_NAME: positions = g_store.LookupName(m_strValue.Bytes().c_str()); break;
    case FILTER_CITY: positions = g_store.LookupCity(m_strValue.Bytes().c_str()); break;
    case FILTER_COUNTRY: positions = g_store.LookupCountry(m_strValue.Bytes().c_str()); break;
    case FILTER_AGE: positions = g_store.LookupAge(qm::CAtoi(m_strValue)); break;
    case FILTER_GPA: positions = StudentsShownWithGpa(g_store, qm::CAtof(m_strValue)); break;
    // An unknown mode leaves the list empty.
    default: TellStatistics(); return;
    }
    m_shownPositions = m_sort.Sorted() ? m_sort.Arrange(&positions) : std::move(positions);
    m_listStudents.SetItemCount(static_cast<int>(m_shownPositions.size()));
    TellSortLeft();
    TellStatistics();
}

// RefreshList calls this after setting the row count, so that the list behind the message box
// already shows its rows.
void CQuillmereDlg::TellSortLeft()
{
    if (!m_sort.TakeOutOfMemory())
        return;
    // Column -1 takes the arrow off the headings, since no column orders the list now.
    m_listStudents.SetSortIndicator(-1, true);
    MessageBox("There is not enough memory to sort the list. It stays in the file's order.", nullptr, MB_OK | MB_ICONWARNING);
}

// Gives the record position behind a row, or -1 for none. With m_shownPositions holding 4, 9 and
// 12, row 1 gives 9 and row 3 gives -1. In the plain view the row itself comes back, without a
// check against the roster's size.
int CQuillmereDlg::PositionOfRow(int nRow) const
{
    if (nRow < 0)
        return -1;
    if (m_nFilterMode == FILTER_ALL && !m_sort.Sorted())
        return nRow;
    return static_cast<std::size_t>(nRow) < m_shownPositions.size() ? m_shownPositions[static_cast<std::size_t>(nRow)] : -1;
}

// The reverse of PositionOfRow: with 4, 9 and 12 shown, position 9 gives row 1 and position 5
// gives -1. The search is linear, because a sorted list does not hold its positions in rising
// order.
int CQuillmereDlg::RowOfPosition(int position) const
{
    if (position < 0)
        return -1;
    if (m_nFilterMode == FILTER_ALL && !m_sort.Sorted())
        return position < m_listStudents.GetItemCount() ? position : -1;
    const auto at = std::find(m_shownPositions.begin(), m_shownPositions.end(), position);
    return at == m_shownPositions.end() ? -1 : static_cast<int>(at - m_shownPositions.begin());
}

void CQuillmereDlg::OnLvnGetdispinfoList(NMHDR* pNMHDR, LRESULT* pResult)
{
    auto* info = reinterpret_cast<NMLVDISPINFOA*>(pNMHDR);
    // The size check matters to CopyShown, which needs room for at least the closing zero.
    if ((info->item.mask & LVIF_TEXT) && info->item.pszText && info->item.cchTextMax > 0)
        FormatCell(PositionOfRow(info->item.iItem), info->item.iSubItem, info->item.pszText, info->item.cchTextMax);
    *pResult = 0;
}

void CQuillmereDlg::OnLvnColumnclickList(NMHDR* pNMHDR, LRESULT* pResult)
{
    SortBy(reinterpret_cast<NMLISTVIEW*>(pNMHDR)->iSubItem);
    *pResult = 0;
}

void CQuillmereDlg::SortBy(int column)
{
    // The selected student stays selected, wherever the order puts it.
    const int selected =
        PositionOfRow(static_cast<int>(m_listStudents.SendMessage(LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED)));
    // The selected position had to be read before this click: afterwards PositionOfRow would judge
    // the old rows by the new order. If nothing was selected, -1 passes through both translations
    // and no row is selected at the end.
    m_sort.Click(column);
    RefreshList();
    // The arrow is set after RefreshList, which may have given up the sort for want of memory;
    // Sorted() then puts -1 here.
    m_listStudents.SetSortIndicator(m_sort.Sorted() ? m_sort.SortColumn() : -1, !m_sort.Descending());
    if (CMenu* menu = GetSystemMenu(FALSE))
        CheckSortEntry(*menu);
    if (const int row = RowOfPosition(selected); row >= 0)
        ShowRow(row);
}

// The row gets the focus as well as the selection, because FindStudent starts its next search from
// the focused row.
void CQuillmereDlg::ShowRow(int row)
{
    m_listStudents.SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    m_listStudents.EnsureVisible(row, FALSE);
}

void CQuillmereDlg::OnFind()
{
    // The bar is made at the first use and kept, so its text and place last as long as this
    // window. Its finder leads back to FindStudent.
    if (!m_findDlg)
        m_findDlg =
            std::make_unique<CFindDlg>(this, [this](const std::string& text, FindStep step) { return FindStudent(text, step); });
    m_findDlg->Open();
    FindWorkFor(0);  // Folding starts once the bar is up.
}

void CQuillmereDlg::OnFindNext()
{
    // A closed bar is merely hidden and keeps its handle, so F3 goes on with the last text without
    // bringing the bar back. Before the first use there is no handle, and the key opens the bar
    // instead.
    if (m_findDlg && m_findDlg->GetSafeHwnd())
        m_findDlg->Step(FindStep::Next);
    else
        OnFind();
}

void CQuillmereDlg::OnFindPrevious()
{
    if (m_findDlg && m_findDlg->GetSafeHwnd())
        m_findDlg->Step(FindStep::Previous);
    else
        OnFind();
}

FindResult CQuillmereDlg::FindStudent(const std::string& text, FindStep step)
{
    if (step == FindStep::Closed) {
        // The bar held the focus, which its closing takes with it.
        m_listStudents.SetFocus();
        return {true, false};
    }
    // In the plain view the rows are the records themselves, so the search gets a null pointer
    // instead of a list of positions.
    const bool recordOrder = m_nFilterMode == FILTER_ALL && !m_sort.Sorted();
    const int current = m_listStudents.GetNextItem(-1, LVNI_FOCUSED);
    // A key is answered within a frame or so; a longer search goes on while the window is idle.
    const RosterFind::Found found =
        m_find.Find(text, recordOrder ? nullptr : &m_shownPositions, m_listStudents.GetItemCount(), current,
                    step != FindStep::Previous, step == FindStep::Typed, RosterFind::Clock::now() + std::chrono::milliseconds(8));
    return ShowFound(found);
}

// Takes the outcome from FindStudent at once, or from FindWorkFor when a longer search ends. A row
// found is selected, scrolled into view and moved clear of the bar, and its count is then asked
// for.
FindResult CQuillmereDlg::ShowFound(const RosterFind::Found& found)
{
    // This row waits for its count; FindWorkFor sets it back to -1 once the count is told.
    m_foundRow = found.row;
    if (found.pending) {
        // A time of zero does no searching here and just posts the message that carries the search
        // on.
        FindWorkFor(0);
        return {false, false, true};
    }
    if (found.row < 0)
        return {};
    ShowRow(found.row);
    if (m_findDlg && m_findDlg->GetSafeHwnd())
        m_listStudents.KeepItemClearOf(found.row, *m_findDlg);
    // A small roster is counted at once; a large one tells its count a moment later.
    FindWorkFor(1);
    return {true, found.wrapped};
}

// Does search work for about the given time, then posts a message if more is left. A pending
// search goes first; the other work starts once no search is under way. ShowFound may call this
// again from inside, but by then the search has ended, so the nested call goes straight to that
// other work.
void CQuillmereDlg::FindWorkFor(int milliseconds)
{
    const RosterFind::Clock::time_point until = RosterFind::Clock::now() + std::chrono::milliseconds(milliseconds);
    if (m_find.Searching() && milliseconds > 0) {
        const RosterFind::Found found = m_find.Continue(until);
        if (!found.pending) {
            const FindResult result = ShowFound(found);
            if (m_findDlg)
                m_findDlg->ShowResult(result);
        }
    }
    // It starts as true so that a call with no time, which never enters the loop, still posts the
    // message that starts the work.
    bool more = true;
    // The order of the tests matters: Work is called last, so it does not run during a search or
    // after the time is up, and its answer tells whether anything is left.
    while (!m_find.Searching() && RosterFind::Clock::now() < until && (more = m_find.Work())) {
    }
    more = more || m_find.Searching();
    if (m_foundRow >= 0 && m_findDlg) {
        const bool recordOrder = m_nFilterMode == FILTER_ALL && !m_sort.Sorted();
        // There is no value until the rows are counted, so m_foundRow is kept and the question is
        // asked again in the next slice.
        if (const auto count =
                m_find.CountOf(recordOrder ? nullptr : &m_shownPositions, m_listStudents.GetItemCount(), m_foundRow)) {
            m_findDlg->ShowCount(count->index, count->total);
            m_foundRow = -1;
        }
    }
    // The flag keeps at most one of these messages waiting, however many calls ask for work.
    if (more && !m_findWorkPosted) {
        m_findWorkPosted = true;
        PostMessage(WM_QUILLMERE_FIND_WORK);
    }
}

LRESULT CQuillmereDlg::OnFindWork(WPARAM, LPARAM)
{
    // The flag is cleared before the slice, or FindWorkFor could not post the next message and the
    // work would stop.
    m_findWorkPosted = false;
    // The slice is short enough that a key pressed meanwhile waits for it unnoticed.
    FindWorkFor(2);
    return 0;
}

void CQuillmereDlg::FormatCell(int nPosition, int nSubItem, char* pszText, int cchTextMax) const
{
    // The text starts empty, so a column unknown to the switch shows blank.
    pszText[0] = '\0';
    const StudentRecord& record = g_store.m_records[static_cast<std::size_t>(nPosition)];
    const auto size = static_cast<std::size_t>(cchTextMax);
    const std::size_t numberSize = std::min<std::size_t>(size, 32);  // A number's text is cut at 31 characters.
    const auto copy = [&](std::string_view shown, std::size_t room) { CopyShown(shown, pszText, room); };
    switch (nSubItem) {
    // Positions count from 0 and the "No" column from 1, so position 0 reads "1".
    case 0: qm::FormatInt(pszText, numberSize, nPosition + 1); break;
    case 1: copy(FieldText(record.szName), size); break;
    case 2: qm::FormatInt(pszText, numberSize, record.nAge); break;
    case 3: copy(FieldText(record.szCity), size); break;
    case 4: copy(FieldText(record.szCountry), size); break;
    case 5: copy(GpaText(record.dGPA), numberSize); break;  // The GPA key's Value list shows it the same way.
    default: break;
    }
}

void CQuillmereDlg::OnCbnSelchangeKey()
{
    // A key starts from no value: the previous key's value means nothing under this one.
    m_comboValue.SendMessage(WM_CLEAR);
    // The exchange comes after the clearing, so that m_strValue does not bring the old value into
    // the new filter.
    UpdateData(TRUE);

    m_listStudents.DeleteAllItems();
    m_comboValue.ResetContent();
    m_valueItems.Clear();

    if (m_strKey == "All") {
        m_nFilterMode = FILTER_ALL;
    } else if (m_strKey == "Name") {
        m_nFilterMode = FILTER_NAME;
        // The text keys are handed over as the store's key list and the record field to read; ages
        // and GPAs are turned into texts one by one.
        m_valueItems.ShowKeys(g_store.Names(), {&StudentRecord::szName});
    } else if (m_strKey == "City") {
        m_nFilterMode = FILTER_CITY;
        m_valueItems.ShowKeys(g_store.Cities(), {&StudentRecord::szCity});
    } else if (m_strKey == "Country") {
        m_nFilterMode = FILTER_COUNTRY;
        m_valueItems.ShowKeys(g_store.Countries(), {&StudentRecord::szCountry});
    } else if (m_strKey == "Age") {
        m_nFilterMode = FILTER_AGE;
        for (const auto& entry : g_store.Ages())
            m_valueItems.AddText(qm::FormatInt(entry.key));
    } else if (m_strKey == "GPA") {
        m_nFilterMode = FILTER_GPA;
        ForEachGpaText(g_store, [this](const std::string& text) { m_valueItems.AddText(text); });
    }
    // The box is told just the number of entries and fetches their texts through
    // OnCbenGetdispinfoValue, so m_valueItems must be complete before this.
    m_comboValue.SetItemCount(static_cast<int>(m_valueItems.size()));

    RefreshList();
}

void CQuillmereDlg::OnCbnSelchangeValue()
{
    // RefreshList reads m_strValue, not the box, so the exchange must come first.
    UpdateData(TRUE);
    RefreshList();
}

void CQuillmereDlg::OnCbenGetdispinfoValue(NMHDR* pNMHDR, LRESULT* pResult)
{
    auto& item = reinterpret_cast<NMCOMBOBOXEXA*>(pNMHDR)->ceItem;
    if ((item.mask & CBEIF_TEXT) && item.pszText && item.cchTextMax > 0) {
        // An index outside the entries, -1 included, gets an empty text. The test for a negative
        // comes before the cast, which would turn -1 into a huge number.
        const bool known = item.iItem >= 0 && static_cast<std::size_t>(item.iItem) < m_valueItems.size();
        CopyShown(known ? m_valueItems.Text(static_cast<std::size_t>(item.iItem)) : std::string_view(), item.pszText,
                  static_cast<std::size_t>(item.cchTextMax));
    }
    *pResult = 0;
}

void CQuillmereDlg::OnSysCommand(UINT nID, LPARAM lParam)
{
    // The system uses the low four bits of a system command itself, so they are masked off. A
    // command added to this menu needs an id whose low four bits are zero and that differs from
    // the others above them.
    if ((nID & 0xFFF0) == IDM_ABOUTBOX) {
        CAboutDlg dlgAbout;
        dlgAbout.DoModal();
    } else if ((nID & 0xFFF0) == IDM_UNDO) {
        OnUndo();
    } else if ((nID & 0xFFF0) == IDM_REDO) {
        OnRedo();
    } else if ((nID & 0xFFF0) == IDM_FIND) {
        OnFind();
    } else if ((nID & 0xFFF0) == IDM_EXPORT_CSV) {
        OnExportCsv();
    } else if ((nID & 0xFFF0) == IDM_IMPORT_CSV) {
        OnImportCsv();
    } else if ((nID & 0xFFF0) == IDM_PRINT) {
        OnPrint();
    } else if ((nID & 0xFFF0) == IDM_EXPORT_PDF) {
        OnExportPdf();
    } else if ((nID & 0xFFF0) == IDM_STATISTICS) {
        OnStatistics();
    } else if ((nID & 0xFFF0) >= IDM_SORT_FIRST && (nID & 0xFFF0) < IDM_SORT_FIRST + 0x10 * kColumns.size()) {
        SortBy(static_cast<int>(((nID & 0xFFF0) - IDM_SORT_FIRST) / 0x10));
    } else {
        // The system's own commands, such as moving and closing, go on to the base class.
        CDialog::OnSysCommand(nID, lParam);
    }
}

void CQuillmereDlg::OnPaint()
{
    if (IsIconic()) {
        CPaintDC dc(this);
        SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), 0);

        const int cxIcon = GetSystemMetrics(SM_CXICON);
        const int cyIcon = GetSystemMetrics(SM_CYICON);
        RECT rect;
        GetClientRect(&rect);
        // Centres the icon, rounding a half up: a client width of 47 and an icon of 32 give (47 -
        // 32 + 1) / 2 = 8.
        const int x = (rect.right - rect.left - cxIcon + 1) / 2;
        const int y = (rect.bottom - rect.top - cyIcon + 1) / 2;
        dc.DrawIcon(x, y, m_hIcon);
    } else {
        CDialog::OnPaint();
    }
}

// The same icon that OnPaint draws for the minimised window stands for it while it is dragged.
HCURSOR CQuillmereDlg::OnQueryDragIcon()
{
    return m_hIcon;
}
