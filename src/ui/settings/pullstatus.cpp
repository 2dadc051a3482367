/*
 * Reduces what is known about one tag to a single kind with its progress and texts. Setting an
 * input, a change in the pulls or a new list of installed models runs update(), which works
 * everything out afresh and signals only a real difference. pull() merely passes the request on;
 * its effect comes back through the signal of the pulls.
 */
#include "pullstatus.h"

#include "localmodelformat.h"

PullStatus::PullStatus(QObject *parent) : QObject(parent) {}

void PullStatus::setPulls(LocalModelPulls *pulls)
{
    if (m_pulls == pulls)
        return;
    // Two handles are kept because the second connection comes from the store, not from the pulls.
    // A handle that was never connected is harmless here.
    QObject::disconnect(m_pullsChanged);
    QObject::disconnect(m_modelsChanged);
    m_pulls = pulls;
    if (m_pulls) {
        m_pullsChanged = connect(m_pulls, &LocalModelPulls::changed, this, &PullStatus::update);
        if (SettingsStore *store = m_pulls->store())
            m_modelsChanged = connect(store, &SettingsStore::ollamaAvailableModelsChanged, this, &PullStatus::update);
    }
    Q_EMIT pullsChanged();
    update();
}

void PullStatus::setTag(const QString &tag)
{
    if (m_tag == tag)
        return;
    m_tag = tag;
    Q_EMIT tagChanged();
    update();
}

void PullStatus::setExactName(bool exact)
{
    if (m_exactName == exact)
        return;
    m_exactName = exact;
    Q_EMIT tagChanged();
    update();
}

QString PullStatus::percentText() const
{
    // Outside Downloading the fraction can be -1, which is no percentage to show.
    return m_kind == Kind::Downloading ? LocalModelFormat::percent(m_fraction) : QString();
}

void PullStatus::pull()
{
    if (m_pulls)
        m_pulls->pull(m_tag);
}

void PullStatus::update()
{
    Kind kind = Kind::Idle;
    double fraction = -1;
    QString transfer;
    QString failure;
    if (m_pulls && !m_tag.isEmpty()) {
        const SettingsStore *store = m_pulls->store();
        const QStringList listed = store ? store->ollamaAvailableModels() : QStringList();
        const bool installed
            = m_exactName ? listed.contains(m_tag) : LocalModelPulls::installedName(listed, m_tag).has_value();
        if (installed) {
            // Tested first, so an installed model shows as installed even while it is pulled again
            // or after a failed pull.
            kind = Kind::Installed;
        } else if (m_pulls->isPulling(m_tag)) {
            fraction = m_pulls->progress(m_tag);
            // A negative progress means no figure yet: -1 gives Starting, while 0 already gives
            // Downloading with an empty bar.
            kind = fraction < 0 ? Kind::Starting : Kind::Downloading;
            transfer = m_pulls->transferText(m_tag);
        } else if (const std::optional<QString> failed = m_pulls->failure(m_tag)) {
            kind = Kind::Failed;
            failure = *failed;
        }
    }
    // Exact comparison of the doubles is intended: the smallest step forward counts as a change,
    // and an equal value signals nothing.
    if (kind == m_kind && fraction == m_fraction && transfer == m_transfer && failure == m_failure)
        return;
    m_kind = kind;
    m_fraction = fraction;
    m_transfer = transfer;
    m_failure = failure;
    Q_EMIT statusChanged();
}
