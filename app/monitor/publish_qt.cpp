/*
 * The dialog copies the settings in use into its fields, and OK hands what the fields show to
 * Publishing::change. On false the dialog stays open as it is. While it is open, a half-second
 * timer redraws the topic list and the broker state, and it stops when the dialog finishes.
 * BrokerStateLabel polls the same status on its own timer, hides itself when there is no text, and
 * tells a refusal once for each settings generation.
 */
#include "monitor/publish_qt.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace vantrel {

namespace {

// Used for both the dialog's timer and the status-bar label's timer.
constexpr int kRefreshMs = 500;
constexpr const char* kAlarmStyle = "QLabel { background: #ffd7d7; color: #900000; padding: 1px 4px; }";

QString q(const std::string& text) { return QString::fromStdString(text); }
// Trims surrounding whitespace from every field it reads.
std::string s(const QString& text) { return text.trimmed().toStdString(); }

} // namespace

std::string brokerRefusalNotice(const BrokerStatus& status)
{
    // The broker name and reason are inserted as given.
    return "The broker " + status.broker + " refused the connection: " + status.reason +
           "\nCheck the user name and password under Line > Publish to broker. Monitoring, logging and the "
           "history go on; nothing is published until the broker lets the program in.";
}

PublishDialog::PublishDialog(Publishing& publishing, Prompter& prompter, QWidget* parent)
    : QDialog(parent), m_publishing(publishing), m_prompter(prompter)
{
    setObjectName("frmPublish");
    setWindowTitle("Publish to broker");
    auto* layout = new QVBoxLayout(this);
    m_enabled = new QCheckBox("Publish the monitor to an MQTT broker", this);
    m_enabled->setObjectName("chkPublish");
    layout->addWidget(m_enabled);

    auto* form = new QFormLayout;
    // Each field gets an object name and the dialog as its parent.
    auto edit = [this](const char* name) {
        auto* e = new QLineEdit(this);
        e->setObjectName(name);
        return e;
    };
    m_host = edit("txtBrokerHost");
    m_port = new QSpinBox(this);
    m_port->setObjectName("spnBrokerPort");
    m_port->setRange(1, 65535);
    m_clientId = edit("txtClientId");
    m_prefix = edit("txtTopicPrefix");
    m_user = edit("txtBrokerUser");
    m_password = edit("txtBrokerPassword");
    m_password->setEchoMode(QLineEdit::Password);
    m_tls = new QCheckBox("Encrypt with TLS", this);
    m_tls->setObjectName("chkTls");
    m_caFile = edit("txtCaFile");
    m_caBrowse = new QPushButton("Browse...", this);
    m_caBrowse->setObjectName("cmdCaFile");
    auto* caRow = new QHBoxLayout;
    caRow->addWidget(m_caFile, 1);
    caRow->addWidget(m_caBrowse);
    m_queue = new QSpinBox(this);
    m_queue->setObjectName("spnQueue");
    // QSpinBox clamps a loaded value to this range, so a stored limit outside it shows as the
    // nearest end.
    m_queue->setRange(100, 1'000'000);
    m_queue->setSuffix(" messages");
    form->addRow("Broker host:", m_host);
    form->addRow("Port:", m_port);
    form->addRow("Client id:", m_clientId);
    form->addRow("Topic prefix:", m_prefix);
    form->addRow("User:", m_user);
    form->addRow("Password:", m_password);
    form->addRow("", m_tls);
    form->addRow("CA certificates:", caRow);
    form->addRow("Kept while the broker is away:", m_queue);
    layout->addLayout(form);

    m_topics = new QLabel(this);
    m_topics->setObjectName("lblTopics");
    m_topics->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_topics);
    m_state = new QLabel(this);
    m_state->setObjectName("lblPublishState");
    m_state->setWordWrap(true);
    layout->addWidget(m_state);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName("cmdOK");
    buttons->button(QDialogButtonBox::Cancel)->setObjectName("cmdCancel");
    layout->addWidget(buttons);
    // OK closes the dialog only when applyShown accepts the settings.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (applyShown())
            QDialog::accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    connect(m_enabled, &QCheckBox::toggled, this, [this] { enableFields(); });
    connect(m_tls, &QCheckBox::toggled, this, [this] { enableFields(); });
    // The topic list follows the prefix as it is typed.
    connect(m_prefix, &QLineEdit::textChanged, this, [this] { refreshState(); });
    connect(m_caBrowse, &QPushButton::clicked, this, [this] {
        FileDialogRequest request;
        request.title = "CA certificates";
        request.filter = "Certificates (*.crt;*.pem)|*.crt;*.pem|All files (*.*)|*.*";
        if (const auto path = m_prompter.openFileName(request))
            m_caFile->setText(q(*path));
    });
    m_timer = new QTimer(this);
    m_timer->setInterval(kRefreshMs);
    connect(m_timer, &QTimer::timeout, this, [this] { refreshState(); });
    // Stopped when the dialog finishes, and openModal starts it again.
    connect(this, &QDialog::finished, m_timer, &QTimer::stop);
}

void PublishDialog::load()
{
    const PublishSettings& p = m_publishing.settings();
    m_enabled->setChecked(p.enabled);
    m_host->setText(q(p.host));
    m_port->setValue(p.port);
    m_clientId->setText(q(p.clientId));
    m_prefix->setText(q(p.topicPrefix));
    m_user->setText(q(p.user));
    m_password->setText(q(p.password));
    m_tls->setChecked(p.tls);
    m_caFile->setText(q(p.caFile));
    m_queue->setValue(p.queueLimit);
    // What an empty field stands for.
    PublishSettings defaults = p;
    defaults.clientId.clear();
    defaults.topicPrefix.clear();
    const std::string port = m_publishing.portName();
    m_clientId->setPlaceholderText(q(clientIdFor(defaults, localHostName(), port)));
    m_prefix->setPlaceholderText(q(topicPrefixFor(defaults, localHostName(), port)));
    enableFields();
    refreshState();
}

void PublishDialog::openModal()
{
    // Fields and placeholders are loaded before the timer starts, and exec blocks until OK or
    // Cancel.
    load();
    m_timer->start();
    exec();
}

PublishSettings PublishDialog::shown() const
{
    PublishSettings p;
    p.enabled = m_enabled->isChecked();
    p.host = s(m_host->text());
    p.port = m_port->value();
    p.clientId = s(m_clientId->text());
    p.topicPrefix = s(m_prefix->text());
    p.user = s(m_user->text());
    // Every other field is trimmed through s.
    p.password = m_password->text().toStdString(); // spaces may belong to it
    p.tls = m_tls->isChecked();
    p.caFile = s(m_caFile->text());
    p.queueLimit = m_queue->value();
    return p;
}

bool PublishDialog::applyShown() { return m_publishing.change(shown(), m_prompter); }

void PublishDialog::enableFields()
{
    const bool on = m_enabled->isChecked();
    for (QWidget* w :
         std::initializer_list<QWidget*>{m_host, m_port, m_clientId, m_prefix, m_user, m_password, m_tls, m_queue})
        w->setEnabled(on);
    // The CA file and its Browse button need both publishing and TLS switched on.
    m_caFile->setEnabled(on && m_tls->isChecked());
    m_caBrowse->setEnabled(on && m_tls->isChecked());
}

void PublishDialog::refreshState()
{
    // The state shown is the settings in use, except for the prefix, which is the one typed. An
    // empty prefix shows the placeholder set by load.
    PublishSettings p = m_publishing.settings();
    p.topicPrefix = s(m_prefix->text());
    const std::string prefix = p.topicPrefix.empty() ? m_prefix->placeholderText().toStdString() : p.topicPrefix;
    // Clamped so the list always names at least /unit/0. A unit count of 0 or 1 both give "/unit/0
    // … /unit/0".
    const int units = std::clamp<int>(m_publishing.unitCount(), 1, kMaxUnits);
    m_topics->setText(q("Topics:\n  " + prefix + "/unit/0 \u2026 /unit/" + std::to_string(units - 1) +
                        "   each unit's values after every pass (retained)\n  " + prefix +
                        "/event   each alarm and time-signal edge\n  " + prefix + "/line, " + prefix +
                        "/status   the line and the program (retained)"));
    const BrokerStatus status = m_publishing.status();
    const std::string text = brokerStatusText(status);
    // An empty status text is shown as "Publishing is off."
    m_state->setText(q(text.empty() ? "Publishing is off." : text));
    m_state->setStyleSheet(brokerStatusAlarming(status) ? kAlarmStyle : "");
}

BrokerStateLabel::BrokerStateLabel(const Publishing& publishing, Prompter& prompter, QWidget* parent)
    : QLabel(parent), m_publishing(publishing), m_prompter(prompter)
{
    setObjectName("lblBrokerState");
    // Hidden until a refresh finds status text.
    hide();
    m_timer = new QTimer(this);
    m_timer->setInterval(kRefreshMs);
    connect(m_timer, &QTimer::timeout, this, [this] { refresh(); });
    m_timer->start();
}

void BrokerStateLabel::refresh()
{
    const BrokerStatus status = m_publishing.status();
    const QString shownText = q(brokerStatusText(status));
    // The text and style are compared first, so unchanged values are not set again every half
    // second.
    if (text() != shownText)
        setText(shownText);
    const bool alarming = brokerStatusAlarming(status);
    const QString style = alarming ? kAlarmStyle : "";
    if (styleSheet() != style)
        setStyleSheet(style);
    setVisible(!shownText.isEmpty());
    // The notice is told once per generation value: a later refusal under the same generation
    // stays silent. Since m_refusalToldFor starts at -1, the first refusal in any other generation
    // is told.
    if (status.state == BrokerState::Refused && m_refusalToldFor != m_publishing.generation()) {
        m_refusalToldFor = m_publishing.generation();
        m_prompter.notify(brokerRefusalNotice(status), "Publish to broker");
    }
}

} // namespace vantrel
