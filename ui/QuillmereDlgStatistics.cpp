// The roster window's statistics entry opens the window once and raises it after, and tells it the
// list's filter each time the list is rebuilt.
#include "QuillmereDlg.h"

#include "GpaText.h"
#include "StudentStore.h"

void CQuillmereDlg::OnStatistics()
{
    if (!m_statistics) {
        // Closed by the user, the window is destroyed (and deaf to the records) until opened again.
        m_statistics = std::make_unique<CStatisticsWindow>(this, [this] { m_statistics.reset(); });
        TellStatistics();
    }
    m_statistics->Raise();
}

void CQuillmereDlg::TellStatistics()
{
    if (!m_statistics)
        return;
    const bool all = m_nFilterMode == FILTER_ALL;
    m_statistics->ShowStudents(std::to_string(m_nFilterMode) + '\n' + m_strValue.Bytes(), ShownStudents(),
                               all ? nullptr : &m_shownPositions, FilterInWords());
}

RosterStatistics::Shown CQuillmereDlg::ShownStudents() const
{
    const std::string value = m_strValue.Bytes();
    switch (m_nFilterMode) {
    case FILTER_ALL: return {};
    case FILTER_NAME: return [value](const StudentRecord& r) { return FieldText(r.szName) == value; };
    case FILTER_CITY: return [value](const StudentRecord& r) { return FieldText(r.szCity) == value; };
    case FILTER_COUNTRY: return [value](const StudentRecord& r) { return FieldText(r.szCountry) == value; };
    case FILTER_AGE: {
        const int age = qm::CAtoi(m_strValue);
        return [age](const StudentRecord& r) { return r.nAge == age; };
    }
    case FILTER_GPA: {
        const std::string shown = GpaText(qm::CAtof(m_strValue));
        return [shown](const StudentRecord& r) { return GpaText(r.dGPA) == shown; };
    }
    default: return [](const StudentRecord&) { return false; };
    }
}
