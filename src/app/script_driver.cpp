/*
 * Plays a JSON list of steps against a running AppContext and stops at the first failure.
 * runFile() parses the file, run() walks the list, and step() turns each record into touches,
 * keys, app events, checks or output files. After each successful step the pending events are
 * delivered and the app is asked whether it has ended. Time is the app's timeline, which moves
 * only when a step advances it; waitIdle() also watches the real clock, because requests are
 * answered in real time.
 */
#include "app/script_driver.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QPainter>

#include "platform/controls.h"
#include "platform/pictures.h"
#include "platform/text_input.h"
#include "shell/whole_file.h"

namespace {

ScriptDriver::Result failure(const QString& message) {
    return {false, message};
}

QString describe(const Json& record) {
    return QString::fromStdString(record.dump());
}

}  // namespace

ScriptDriver::Result ScriptDriver::runFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return failure(QStringLiteral("Cannot read the script ") + path);
    // With exceptions turned off, a syntax error yields a discarded value, which is tested next.
    const Json steps = Json::parse(file.readAll().toStdString(), nullptr, false);
    if (steps.is_discarded())
        return failure(QStringLiteral("The script is not valid JSON: ") + path);
    return run(steps);
}

ScriptDriver::Result ScriptDriver::run(const Json& steps) {
    if (!steps.is_array()) return failure(QStringLiteral("A script is a list of steps"));
    // Counted from 1 for the messages: the first record is step 1.
    int number = 0;
    for (const Json& record : steps) {
        ++number;
        Result result;
        // Steps read their values with get<>(), which throws on a wrong JSON type. Caught here,
        // {"type": 5} becomes a failed step with its number and record in the message instead of
        // ending the program.
        try {
            result = step(record);
        } catch (const std::exception& error) {
            result = failure(QString::fromUtf8(error.what()));
        }
        if (!result.ok)
            return failure(
                QStringLiteral("Step %1 %2: %3").arg(number).arg(describe(record), result.message));
        // Queued events are delivered before the end is tested, so an exit they cause counts for
        // this step. Ending early is a success: with "exit" as step 3 of 5, the last two are not
        // run and the result is ok.
        settle();
        if (m_app.hasEnded()) return {true, QStringLiteral("The app ended at step %1").arg(number)};
    }
    return {};
}

bool ScriptDriver::waitIdle(double limitMs) {
    // An open alert waits for the coach, whom only the script's next steps can answer.
    const auto idle = [this] {
        const ScriptedAlerts* alerts = m_app.scriptedAlerts();
        return (alerts != nullptr && alerts->isOpen()) ||
               (!m_app.storage.network.hasRequestsInFlight() && !m_app.storage.playbooks.isBusy());
    };
    // Requests are answered in real time, so real time bounds the wait; the app's clock
    // moves on with it, frame by frame, for the timers and per-frame waits of the app.
    QDeadlineTimer deadline(static_cast<qint64>(limitMs));
    // The test comes after a round of events and one frame, so work that the previous step left to
    // a queued event or timer can begin before the app is judged idle. Each round adds a whole
    // frame however little real time has passed, so the timeline can run ahead of the real clock.
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        m_app.timeline.advance(1000.0 / runtime::Timeline::kFramesPerSecond);
        QCoreApplication::processEvents();
        if (idle()) return true;
    }
    // Reached when the limit has run out; with a limit of 0 this is the only test and the timeline
    // does not move.
    return idle();
}

// Paints into the given picture. In one 1000 pixels high the band covers 860 to 924, leaving 76
// pixels free below it; the text is inset by 24 on both sides.
void ScriptDriver::drawCaption(QImage& picture, const QString& caption) {
    QPainter painter(&picture);
    // Just above the bottom bar, so that the tools stay in view.
    const QRectF band(0, picture.height() - 140, picture.width(), 64);
    painter.fillRect(band, QColor(0, 0, 0, 200));
    painter.setPen(QColor(255, 160, 0));
    painter.setFont(platform::Pictures::systemFont(22, true));
    painter.drawText(band.adjusted(24, 0, -24, 0),
                     Qt::AlignVCenter | Qt::AlignLeft | Qt::TextWordWrap, caption);
}

// Delivers pending events without advancing the timeline, so timers of the app's clock do not
// move.
void ScriptDriver::settle() {
    QCoreApplication::processEvents();
}

// The member that begin() yields names the action and holds its argument; options are looked up by
// name in the same record, "ms" for a drag and "caption" for a shot. Each branch returns its own
// result, so one record performs one action.
ScriptDriver::Result ScriptDriver::step(const Json& record) {
    if (!record.is_object() || record.size() < 1) return failure(QStringLiteral("not a step"));
    const std::string key = record.begin().key();
    const Json& value = record.begin().value();
    runtime::Timeline& timeline = m_app.timeline;
    platform::TouchDispatcher& touches = m_app.stage.touches();
    // All gestures share this touch id, which works because a tap or drag sends its end before the
    // step returns.
    constexpr int kTouch = 1;
    // The timeline advances between press and release, so the touch has a duration and timers due
    // in that span run while it is down.
    const auto tapAt = [&](double x, double y) {
        touches.began(kTouch, x, y, timeline.now());
        timeline.advance(kTapMs);
        touches.ended(kTouch, x, y, timeline.now());
    };

    if (key == "wait") {
        if (!value.is_number()) return failure(QStringLiteral("wait needs milliseconds"));
        timeline.advance(value.get<double>());
        return {};
    }
    if (key == "tap") {
        if (!value.is_array() || value.size() != 2)
            return failure(QStringLiteral("tap needs [x, y]"));
        tapAt(value[0].get<double>(), value[1].get<double>());
        return {};
    }
    if (key == "tapOn") {
        if (!value.is_string()) return failure(QStringLiteral("tapOn needs a name or a label"));
        const QString wanted = value.get<QString>();
        const std::optional<platform::Control> control = platform::findControl(m_app.stage, wanted);
        if (!control)
            return failure(
                QStringLiteral("no visible control is named or labelled \"%1\"").arg(wanted));
        // Sends an ordinary touch to the centre of the control's bounds, just as a "tap" step with
        // those coordinates would.
        tapAt(control->bounds.center().x(), control->bounds.center().y());
        return {};
    }
    if (key == "drag") {
        if (!value.is_array() || value.size() < 2)
            return failure(QStringLiteral("drag needs two points or more"));
        const double duration = record.value("ms", 300.0);
        // The duration is shared equally among the segments: three points and the default 300 ms
        // give two moves of 150 ms. The size check above keeps the divisor at 1 or more.
        const double stepMs = duration / static_cast<double>(value.size() - 1);
        touches.began(kTouch, value[0][0].get<double>(), value[0][1].get<double>(), timeline.now());
        for (size_t i = 1; i < value.size(); ++i) {
            timeline.advance(stepMs);
            touches.moved(kTouch, value[i][0].get<double>(), value[i][1].get<double>(),
                          timeline.now());
        }
        const Json& last = value.back();
        touches.ended(kTouch, last[0].get<double>(), last[1].get<double>(), timeline.now());
        return {};
    }
    if (key == "press") {
        ScriptedAlerts* alerts = m_app.scriptedAlerts();
        const QString label = value.get<QString>();
        if (alerts == nullptr || !alerts->isOpen())
            return failure(QStringLiteral("no alert is open"));
        if (!alerts->press(label))
            return failure(QStringLiteral("the open alert has no button \"%1\"").arg(label));
        return {};
    }
    if (key == "type") {
        platform::TextInput* input = m_app.stage.keyboardFocus();
        if (input == nullptr) return failure(QStringLiteral("no text field has the keyboard"));
        input->type(value.get<QString>());
        return {};
    }
    if (key == "key") {
        const QString name = value.get<QString>();
        // Both phases are sent because back_key::handle() ignores the press and acts on the
        // release.
        if (name == QLatin1String("back")) {
            m_app.appEvents.dispatchKey({name, QStringLiteral("down")});
            m_app.appEvents.dispatchKey({name, QStringLiteral("up")});
            return {};
        }
        // The desktop keys Ctrl+Z and Ctrl+Shift+Z / Ctrl+Y, as the window offers them.
        if (name == QLatin1String("undo") || name == QLatin1String("redo")) {
            m_app.appEvents.dispatchKey({name, QStringLiteral("down")});
            return {};
        }
        // No key event is dispatched here; the focused field is submitted directly.
        if (name == QLatin1String("return")) {
            platform::TextInput* input = m_app.stage.keyboardFocus();
            if (input == nullptr) return failure(QStringLiteral("no text field has the keyboard"));
            input->submit();
            return {};
        }
        return failure(QStringLiteral("unknown key"));
    }
    if (key == "event") {
        const QString name = value.get<QString>();
        if (name == QLatin1String("suspend"))
            m_app.appEvents.suspend();
        else if (name == QLatin1String("resume"))
            m_app.appEvents.resume();
        else if (name == QLatin1String("shake"))
            m_app.appEvents.deviceShake();
        else if (name == QLatin1String("exit"))
            m_app.endApp();
        else
            return failure(QStringLiteral("unknown event"));
        return {};
    }
    if (key == "shot") {
        const QString path = value.get<QString>();
        QImage picture = m_app.stage.capture();
        if (record.contains("caption")) drawCaption(picture, jsonutil::text(record, "caption"));
        // The file name's suffix chooses the format (".png", ".jpeg"); PNG when it names none.
        const QByteArray format = QFileInfo(path).suffix().isEmpty() ? "PNG" : QByteArray();
        // A null format lets QImage choose by the suffix, so "a.jpeg" is written as JPEG, while
        // "a" is given PNG explicitly; 90 is the quality.
        if (!picture.save(path, format.isEmpty() ? nullptr : format.constData(), 90))
            return failure(QStringLiteral("cannot write ") + path);
        return {};
    }
    if (key == "waitIdle") {
        // A value that is not a number, such as true or null, selects the default limit.
        const double limitMs = value.is_number() ? value.get<double>() : kIdleLimitMs;
        return waitIdle(limitMs) ? Result{}
                                 : failure(QStringLiteral("still busy after %1 ms").arg(limitMs));
    }
    if (key == "expectScene") {
        const QString expected = value.get<QString>();
        const QString current = m_app.scenes.getSceneName(QStringLiteral("current"));
        if (current != expected)
            return failure(QStringLiteral("expected the scene \"%1\", the current scene is \"%2\"")
                               .arg(expected, current));
        return {};
    }
    if (key == "expectAlert") {
        const ScriptedAlerts* alerts = m_app.scriptedAlerts();
        const ScriptedAlerts::Alert* open = alerts != nullptr ? alerts->current() : nullptr;
        if (open == nullptr) return failure(QStringLiteral("expected an alert, none is open"));
        // An omitted field defaults to the open alert's own text and so matches itself: {"title":
        // "Saved"} checks the title alone. The alert stays open for a later "press".
        const QString title = jsonutil::text(value, "title", open->title);
        const QString text = jsonutil::text(value, "text", open->text);
        if (open->title != title || open->text != text)
            return failure(
                QStringLiteral(
                    "expected the alert \"%1\" / \"%2\", the open one is \"%3\" / \"%4\"")
                    .arg(title, text, open->title, open->text));
        return {};
    }
    if (key == "dump") {
        if (!whole_file::write(value.get<QString>(),
                               QByteArray::fromStdString(m_app.dumpState().dump(2))))
            return failure(QStringLiteral("cannot write the dump"));
        return {};
    }
    // A misspelt action ends the script here instead of being skipped.
    return failure(QStringLiteral("unknown step"));
}
