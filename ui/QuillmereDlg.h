// The roster window holds the six-column list of students and its Key/Value filter, the command
// buttons, the About entry of the system menu and the window icon.
#pragma once

#include "FindDlg.h"
#include "ResourceIds.h"

#include "platform/Platform.h"

#include "PositionList.h"
#include "RosterChange.h"
#include "RosterFind.h"
#include "RosterHistory.h"
#include "RosterSort.h"
#include "RosterStatistics.h"
#include "StatisticsWindow.h"
#include "ValueItems.h"

#include "RosterChange.h"
#include "ServerRecord.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

enum FilterMode : int32_t {
    FILTER_ALL = 0,
    FILTER_NAME = 1,
    FILTER_CITY = 2,
    FILTER_COUNTRY = 3,
    FILTER_AGE = 4,
    FILTER_GPA = 5,
};

class CQuillmereDlg : public CDialog {
public:
    CQuillmereDlg();
    ~CQuillmereDlg() override;

    // These rebuild the list from g_store: ResetFilter back under "All", RefreshList under the
    // current key and value. The commands call them after their change and its Save.
    void ResetFilter();
    void RefreshList();

    // Returns the heading of one of the list's six columns.
    static const char* Heading(int column);

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

    // Writes the text of one cell of the row that shows the record at nPosition, as the list
    // asks for it while it paints (a list of a million rows formats only what is on screen).
    // The list asks only for the rows it has, and each command refreshes it before it can paint
    // again, so the position names a record.
    void FormatCell(int nPosition, int nSubItem, char* pszText, int cchTextMax) const;

    void OnSysCommand(UINT nID, LPARAM lParam);
    void OnPaint();
    // Restores the window's size, place and column widths from the last time it closed
    // (QuillmereDlgPlacement.cpp); the sort and the filter start afresh.
    void RestorePlacement();
    void OnDestroy();
    HCURSOR OnQueryDragIcon();
    void OnCbnSelchangeKey();
    void OnCbnSelchangeValue();
    void OnCbenGetdispinfoValue(NMHDR* pNMHDR, LRESULT* pResult);

    // The commands are in QuillmereDlgCommands.cpp.
    void OnBnClickedOk();
    void OnBnClickedCancel();
    void OnBnClickedSimulate();
    void OnBnClickedAdd();
    void OnBnClickedEdit();
    void OnBnClickedDelete();
    void OnBnClickedDeleteAll();
    void OnHdnItemdblclickList(NMHDR* pNMHDR, LRESULT* pResult);
    void OnNMDblclkList(NMHDR* pNMHDR, LRESULT* pResult);
    void OnLvnGetdispinfoList(NMHDR* pNMHDR, LRESULT* pResult);
    void OnLvnColumnclickList(NMHDR* pNMHDR, LRESULT* pResult);
    // Sorts as a heading's click does, from the keyboard: the menus' "Sort by" entries.
    void SortBy(int column);
    template <int column> void OnSortCommand() { SortBy(column); }
    // Opens the menu of the row a right click selected (QuillmereDlgMenus.cpp).
    void OnNMRclickList(NMHDR* pNMHDR, LRESULT* pResult);
    // Checks the "Sort by" entry of the current order, and the others not.
    void CheckSortEntry(CMenu& menu) const;
    void OnUndo();
    void OnRedo();
    // The window menu's CSV entries call these (QuillmereDlgCsv.cpp).
    void OnExportCsv();
    void OnImportCsv();
    // These put the list as shown on paper, and in a PDF file (QuillmereDlgPrint.cpp).
    void OnPrint();
    void OnExportPdf();
    qm::PrintedTable ShownTable() const;
    // Tells what the list shows, in words: "Country = Germany, sorted by Name, 40 students".
    std::string ShownInWords() const;
    // Tells its filter alone: "Country = Germany", or "All students".
    std::string FilterInWords() const;

    // Opens the statistics window (QuillmereDlgStatistics.cpp), which is told of each new filter.
    void OnStatistics();
    void TellStatistics();
    // Tells whether a student is one the list shows under its filter (null: every student).
    RosterStatistics::Shown ShownStudents() const;

    // These open the find bar (Ctrl+F), and take F3 and Shift+F3 from the window.
    void OnFind();
    void OnFindNext();
    void OnFindPrevious();
    // Makes the next (or previous) row whose student holds the text current, clear of the bar.
    FindResult FindStudent(const std::string& text, FindStep step);
    // Folds and counts for the find a few milliseconds at a time while the window is idle,
    // and tells the bar the count once it is known.
    LRESULT OnFindWork(WPARAM wParam, LPARAM lParam);
    void FindWorkFor(int milliseconds);
    // Makes the row a search found current, clear of the bar, and returns what the bar is to say.
    FindResult ShowFound(const RosterFind::Found& found);

    // Tells whether the window may end now: while changes are unsaved it tries the save once
    // more, then asks whether to close and lose them (the default answer keeps the window
    // open).
    bool MayClose();

    // Tells the user once, after the window opened, that the roster could not be read.
    LRESULT OnShowLoadFailure(WPARAM wParam, LPARAM lParam);

    // Follows the roster file when it changed outside Quillmere (QuillmereDlgOutside.cpp): with
    // nothing unsaved the window shows the file as it is now; else it asks which roster to
    // keep.
    void OnRosterFileChanged();
    // Asks the question, also when a save found the file changed.
    void AskWhichRosterToKeep();
    // Reads the file again and shows it, keeping the user's place where it still applies.
    void ShowFileAsItIsNow();
    // Sets the line under Key and Value; an empty text clears it.
    void SetNote(const std::string& text);

    int32_t m_nFilterMode;
    HICON m_hIcon;
    CListCtrl m_listStudents;
    CComboBox m_comboKey;
    CComboBox m_comboValue;
    // The Value box lists these items, and asks for each as it shows it.
    ValueItems m_valueItems;
    CString m_strValue;
    CString m_strKey;
    // The history keeps every command since the window opened, for Undo and Redo.
    RosterHistory m_history;
    // Under a filter other than All, or sorted, the rows of the list are these positions in order.
    PositionList m_shownPositions;
    RosterSort m_sort;
    RosterFind m_find;
    std::unique_ptr<CFindDlg> m_findDlg;
    std::unique_ptr<CStatisticsWindow> m_statistics;
    int m_foundRow = -1;  // The bar's last found row waits here until its count is told.
    bool m_findWorkPosted = false;
    std::unique_ptr<qm::FileWatcher> m_fileWatcher;
    // While the window asks or reads the file again, a change outside waits until it is done.
    bool m_answeringOutside = false;
    bool m_outsideWaiting = false;
    CStatic m_note;

    DECLARE_MESSAGE_MAP()

private:
    int PositionOfRow(int nRow) const;
    // Every change of the roster, whatever made it, reaches the window's views here.
    void OnRosterChange(const RosterChange& change);
    std::optional<RosterChanges::Ticket> m_changeTicket;
    // Touched names the one student the last change added, changed, put back or took away: its
    // record position (before the change for one that went, after it for the others; -1: none, or
    // many), and the row a student that went leaves behind.
    struct Touched {
        int position = -1;
        bool gone = false;
        int rowLeft = -1;
    };
    Touched m_touched;
    // Makes a change to the roster under the busy cursor (for a long one), shows it as the
    // command `shown` does, selects the student a command of one student touched, and
    // tells a failed save.
    void Apply(RosterCommand shown, bool longWork, const std::function<void()>& change);
    // Shows the list after a command, its Undo or its Redo, and the menu's Undo and Redo entries.
    void ShowChange(RosterCommand command);
    // Returns the row that shows the record at position, or -1 when the list does not show it.
    int RowOfPosition(int position) const;
    void UpdateHistoryMenu();
    // Selects the row, makes it current and scrolls it into view.
    void ShowRow(int row);
    // Says so when the list's sort was left for want of memory.
    void TellSortLeft();

    // These follow a roster on a server (QuillmereDlgServer.cpp): other desks' changes are
    // shown as they come, each desk keeping its selection and place, and the connection is
    // watched and made again by itself when it was lost.
    void StartFollowingServer();
    void OnServerReadable();
    void OnReconnectTick();
    struct KeptPlace {
        bool selected = false;
        ServerRow row;
        int topRow = 0;
    };
    KeptPlace KeepPlace() const;
    void ShowServerChanges(const KeptPlace& kept);
    // A roster on a server applies a command through this: the change comes back, after those of
    // other desks it had not seen yet, through OnRosterChange.
    void ApplyOnServer(RosterCommand shown, bool longWork, const std::function<void()>& change);
    // Tells the user why the server did not make the last command.
    void ReportServerRefusal();
    // The caption says when the server cannot be reached, and the reconnecting runs meanwhile.
    void ShowServerState();
    qm::SocketWatch m_serverWatch;
    qm::RepeatingTimer m_reconnect;
    std::optional<RosterChanges::Ticket> m_reloadTicket;
    bool m_serverReload = false;  // A change came that every view starts afresh from.
    CString m_caption;            // The template gives this caption.
};

// The roster window gets this after it opened when the roster could not be read.
constexpr UINT WM_QUILLMERE_LOAD_FAILURE = WM_USER + 1;
// The roster window gets this posted while the find has folding or counting left to do.
constexpr UINT WM_QUILLMERE_FIND_WORK = WM_USER + 2;
