// SPDX-License-Identifier: GPL-3.0-or-later
#include "verify/VirtualPressRun.h"

#include "color/ColorDefRecord.h"
#include "color/Curve.h"
#include "color/QVcolor.h"
#include "color/nColor.h"
#include "foundation/Log.h"
#include "foundation/SafeFileWriter.h"
#include "foundation/UserMessages.h"
#include "foundation/WorkerThreads.h"
#include "measurement/QVcolorList.h"
#include "numerics/RegressionSolver.h"
#include "numerics/SolverThread.h"
#include "session/cSessionDocRoot.h"

#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>

#include <algorithm>
#include <exception>

namespace {

const QString kDirection = QStringLiteral("src2dest");

bool isSpace(const QString& space, QStringView name)
{
    return space.trimmed().compare(name, Qt::CaseInsensitive) == 0;
}

std::array<cCurve*, 4> outputCurvesOf(const cSessionDocRoot& run)
{
    return {run.CgrayCurvePts.get(), run.MgrayCurvePts.get(), run.YgrayCurvePts.get(),
            run.KgrayCurvePts.get()};
}

} // namespace

iVprProgress::~iVprProgress() = default;

double cVprSettings::lambdaInForSmoothness(int sliderValue)
{
    switch (std::clamp(sliderValue, 1, 3)) {
    case 1:
        return 0.1;
    case 2:
        return 1.0;
    default:
        return 10.0;
    }
}

// The three readings of one run: the training list, the list to curve and
// the untouched copy of it whose device values the Lab method writes back.
struct cVirtualPressRun::Lists
{
    std::shared_ptr<QVcolorList> training;
    std::shared_ptr<QVcolorList> toCurve;
    std::shared_ptr<QVcolorList> original;
    QString error; // why the run cannot go on; empty when it can
};

namespace {

std::atomic<int> g_workers{0};

} // namespace

struct cVirtualPressRun::Relay
{
    QMutex mutex;
    cVirtualPressRun* to = nullptr;

    // Calls `call` on the object's thread, if the relay has not been cut
    // by then; nothing once it is.
    void post(const std::shared_ptr<Relay>& self, std::function<void(cVirtualPressRun&)> call)
    {
        const QMutexLocker lock(&mutex);
        if (!to)
            return;
        // Posted while the object lives (its end cuts the relay under this
        // lock first); a call posted before a cut finds it cut and does
        // nothing, and one posted to an object that has gone is dropped
        // with the object.
        cVirtualPressRun* target = to;
        QMetaObject::invokeMethod(
            target,
            [self, target, call = std::move(call)] {
                if (target->m_relay == self)
                    call(*target);
            },
            Qt::QueuedConnection);
    }
    void cut()
    {
        const QMutexLocker lock(&mutex);
        to = nullptr;
    }
};

cVirtualPressRun::cVirtualPressRun(QObject* parent) : QObject(parent) {}

cVirtualPressRun::~cVirtualPressRun()
{
    // Nothing of a run under way reaches the object any more; its workers
    // are waited for within a bound. Its progress may have gone before it
    // (a window's, going with the window): it is left alone.
    m_progress = nullptr;
    stop();
}

int cVirtualPressRun::workersRunning()
{
    return g_workers.load();
}

void cVirtualPressRun::startWorker(std::function<void(const std::shared_ptr<Relay>&)> work)
{
    g_workers.fetch_add(1);
    m_reader.reset(QThread::create([relay = m_relay, work = std::move(work)] {
        work(relay);
        g_workers.fetch_sub(1);
    }));
    m_reader->start();
}

void cVirtualPressRun::stop()
{
    if (m_cancel)
        m_cancel->store(true);
    if (m_relay) {
        m_relay->cut();
        m_relay.reset();
    }
    if (!WorkerThreads::endWithin(m_reader, stopWithinMs))
        App::debugLog(QStringLiteral("a virtual press run's worker did not end in time; it is left to end"));
    // The solve reads the lists: it stops at its next test point, before
    // they go.
    if (m_thread) {
        m_thread->callback = nullptr;
        delete m_thread;
        m_thread = nullptr;
    }
    if (!m_running)
        return;
    m_running = false;
    if (m_progress)
        m_progress->close();
    m_progress = nullptr;
    m_solver.reset();
    m_lists.reset();
    emit finished(false);
}

QString cVirtualPressRun::curvesMissingMessage()
{
    return QStringLiteral("Error applying curves, input parameters not properly specified");
}

bool cVirtualPressRun::hasOutputCurves(const cSessionDocRoot& run)
{
    const std::array<cCurve*, 4> curves = outputCurvesOf(run);
    return std::all_of(curves.begin(), curves.end(), [](cCurve* c) { return c && !c->empty(); });
}

bool cVirtualPressRun::curveCMYKvalues(QVcolorList& list, const cSessionDocRoot* run, bool invert)
{
    // A run that was never calculated has no output curves; looking values
    // up on a missing or empty curve would write nonsense (or crash).
    if (!run || !hasOutputCurves(*run)) {
        UserMessages::show(curvesMissingMessage(), UserMessages::Kind::Stop);
        return false;
    }
    std::array<std::shared_ptr<cCurve>, 4> reversed;
    std::array<cCurve*, 4> curves = outputCurvesOf(*run);
    if (invert) {
        // The run's own curves stay as they are.
        for (std::size_t n = 0; n < 4; ++n) {
            reversed[n] = curves[n]->createReverseCurve();
            curves[n] = reversed[n].get();
        }
    }
    for (int i = 0; i <= list.colorCount0(); ++i) {
        const std::shared_ptr<QVcolor> patch = list.colorN(i);
        if (!patch)
            continue;
        std::array<double, 4> curved{};
        for (std::size_t n = 0; n < 4; ++n)
            curved[n] = curves[n]->lookup(patch->c(0, static_cast<int>(n) + 1) * 2.55) / 2.55;
        for (std::size_t n = 0; n < 4; ++n)
            patch->setC(0, static_cast<int>(n) + 1, curved[n]);
    }
    return true;
}

bool cVirtualPressRun::makeDestinationLab(QVcolorList& list)
{
    if (!list.myCDR)
        return false;
    const QString space = list.myCDR->destSpace;
    if (isSpace(space, u"Lab"))
        return true;
    if (!isSpace(space, u"XYZ"))
        return false;
    // Relabelling alone would make the regression learn and the writer
    // write XYZ numbers as L*a*b*.
    for (int i = 0; i <= list.colorCount0(); ++i) {
        const std::shared_ptr<QVcolor> patch = list.colorN(i);
        if (!patch || !patch->dest)
            continue;
        nColor& value = *patch->dest;
        const double L = value.L();
        const double a = value.a();
        const double b = value.b();
        value.loadLab(L, a, b);
    }
    list.myCDR->destSpace = QStringLiteral("Lab ");
    return true;
}

bool cVirtualPressRun::start(const cVprSettings& settings, iVprProgress* progress)
{
    if (m_running)
        return false;
    // Nothing chosen to curve, or no file to write: the user has cancelled.
    if (settings.outputFile.isEmpty() || settings.targetToCurve.isEmpty() ||
        !QFileInfo(settings.targetToCurve).isFile()) {
        emit finished(false);
        return false;
    }
    // Uncurved values written as a curved target would look like a valid
    // result: without a run and its curves the run stops here.
    if (!settings.nullCurves && (!settings.run || !hasOutputCurves(*settings.run))) {
        UserMessages::show(curvesMissingMessage(), UserMessages::Kind::Stop);
        emit finished(false);
        return false;
    }

    m_settings = settings;
    m_progress = progress;
    m_running = true;
    m_cancel = std::make_shared<std::atomic<bool>>(false);
    m_relay = std::make_shared<Relay>();
    m_relay->to = this;
    if (m_progress) {
        m_progress->setMaximum(100);
        m_progress->updateValue(1);
    }

    // The files are read on a worker so that the windows stay alive.
    const QString curvePath = settings.targetToCurve;
    const QString trainPath =
        !settings.targetToTrain.isEmpty() && QFileInfo(settings.targetToTrain).isFile() ? settings.targetToTrain
                                                                                        : curvePath;
    startWorker([curvePath, trainPath, cancel = m_cancel,
                 before = beforeReading](const std::shared_ptr<Relay>& relay) {
        if (before)
            before();
        auto lists = std::make_shared<Lists>();
        auto report = [&relay](int value) {
            relay->post(relay, [value](cVirtualPressRun& run) { run.progressValue(value); });
        };
        auto read = [&lists](const QString& path) -> std::shared_ptr<QVcolorList> {
            auto list = std::make_shared<QVcolorList>();
            QString error;
            if (!list->readFile(path, &error)) {
                lists->error = error;
                return nullptr;
            }
            return list;
        };
        auto work = [&] {
            lists->training = read(trainPath);
            if (!lists->training || cancel->load())
                return;
            report(5);
            lists->toCurve = read(curvePath);
            if (!lists->toCurve || cancel->load())
                return;
            const bool curveIsCMYK = isSpace(lists->toCurve->myCDR->sourceSpace, u"CMYK");
            if (!curveIsCMYK || !isSpace(lists->training->myCDR->sourceSpace, u"CMYK")) {
                lists->error = QStringLiteral("Error: files must be in CMYK format for VPR functions. Problem file is ") +
                               (curveIsCMYK ? QStringLiteral("training list: ") + lists->training->name
                                            : QStringLiteral("list to curve: ") + lists->toCurve->name);
                return;
            }
            report(10);
            lists->original = read(curvePath);
            if (!lists->original || cancel->load())
                return;
            for (const auto& [list, role] : {std::pair{lists->toCurve.get(), QStringLiteral("list to curve: ")},
                                             std::pair{lists->training.get(), QStringLiteral("training list: ")}}) {
                if (!makeDestinationLab(*list)) {
                    lists->error = QStringLiteral("Error: files must hold L*a*b* or XYZ measurements for VPR "
                                                  "functions. Problem file is ") +
                                   role + list->name;
                    return;
                }
            }
            makeDestinationLab(*lists->original);
            report(15);
        };
        try {
            work();
        } catch (const std::exception& e) {
            lists->error = QStringLiteral("Error reading the measurement files: ") + QString::fromUtf8(e.what());
        }
        relay->post(relay, [lists](cVirtualPressRun& run) { run.prepared(lists); });
    });
    return true;
}

void cVirtualPressRun::progressValue(int value)
{
    if (m_running && m_progress)
        m_progress->updateValue(value);
}

void cVirtualPressRun::prepared(std::shared_ptr<Lists> lists)
{
    if (m_reader) {
        m_reader->wait();
        m_reader.reset();
    }
    if (!m_running)
        return;
    if (m_cancel->load())
        return end(false);
    if (!lists->error.isEmpty())
        return end(false, lists->error);

    QVcolorList& toCurve = *lists->toCurve;
    const bool cmykMethod = m_settings.method == cVprSettings::Method::CMYK;
    if (!m_settings.nullCurves &&
        !curveCMYKvalues(toCurve, m_settings.run.get(), cmykMethod && !m_settings.invertG7Curves))
        return end(false);
    progressValue(20);

    if (cmykMethod) {
        const std::shared_ptr<QVcolor> first = toCurve.colorN(0);
        const bool spectra = first && first->hasSpectral();
        m_lists = lists;
        return compose([lists, spectra](QString* error) {
            QVcolorList& list = *lists->toCurve;
            return list.measurementText(true, list.myCDR->sourceSpace, true, list.myCDR->destSpace, spectra, error);
        });
    }

    // The solver holds the training list and reads the test list until the
    // run ends: the object keeps all three.
    m_lists = lists;
    try {
        m_solver = std::make_shared<RegressionSolver>(*lists->training, kDirection);
        m_solver->AddTestSet(toCurve, kDirection);
    } catch (const std::exception& e) {
        return end(false, QStringLiteral("Error: the virtual press run failed. ") + QString::fromUtf8(e.what()));
    }
    m_thread = new SolverThread(m_solver, this);
    m_thread->lambdaIn = m_lambdaIn = m_settings.lambdaIn;
    m_thread->lambdaOut = m_lambdaOut = m_settings.lambdaOut;
    m_thread->callback = [this] { solved(); };
    connect(m_thread, &SolverThread::progressValue, this, &cVirtualPressRun::progressValue);
    connect(m_thread, &SolverThread::failed, this, [this](const QString& message) {
        end(false, QStringLiteral("Error: the virtual press run failed. ") + message);
    });
    connect(m_thread, &SolverThread::cancelled, this, [this] { end(false); });
    if (!m_thread->Run())
        end(false, QStringLiteral("Error: the virtual press run could not start its regression."));
}

void cVirtualPressRun::solved()
{
    if (!m_running)
        return;
    if (m_cancel->load())
        return end(false);
    compose([solver = m_solver, lists = m_lists](QString* error) {
        QVcolorList& out = solver->ExportTestSet(kDirection);
        const QVcolorList& original = *lists->original;
        // The file keeps the target's own device values beside the predictions.
        for (int i = 0; i <= out.colorCount0(); ++i) {
            const std::shared_ptr<QVcolor> patch = out.colorN(i);
            const std::shared_ptr<QVcolor> from = original.colorN(i);
            if (!patch || !from)
                continue;
            for (int n = 1; n <= 4; ++n)
                patch->setC(0, n, from->c(0, n));
        }
        return out.measurementText(true, out.myCDR->sourceSpace, true, QStringLiteral("Lab "), false, error);
    });
}

void cVirtualPressRun::compose(std::function<std::optional<QByteArray>(QString*)> text)
{
    // The text of a large target takes a while: it is made on a worker, and
    // the file is written here.
    startWorker([text = std::move(text)](const std::shared_ptr<Relay>& relay) {
        QString error;
        std::optional<QByteArray> bytes;
        try {
            bytes = text(&error);
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
        }
        if (!bytes && error.isEmpty())
            error = QStringLiteral("the measurement text could not be made");
        relay->post(relay, [bytes = std::move(bytes), error](cVirtualPressRun& run) { run.write(bytes, error); });
    });
}

void cVirtualPressRun::write(const std::optional<QByteArray>& bytes, const QString& composeError)
{
    if (m_reader) {
        m_reader->wait();
        m_reader.reset();
    }
    if (!m_running)
        return;
    if (m_cancel->load())
        return end(false);
    const QString name = QFileInfo(m_settings.outputFile).fileName();
    if (!bytes)
        return end(false, QStringLiteral("Error writing \"%1\": %2").arg(name, composeError));
    SafeFileWriter file(m_settings.outputFile);
    if (!file.open() || !file.write(*bytes) || !file.commit())
        return end(false, QStringLiteral("Error writing \"%1\": %2").arg(name, file.errorString()));
    end(true);
}

void cVirtualPressRun::cancel()
{
    if (!m_running)
        return;
    m_cancel->store(true);
    if (m_thread)
        m_thread->cancel();
}

void cVirtualPressRun::end(bool written, const QString& message)
{
    if (!m_running)
        return;
    m_running = false;
    // The progress goes before the message, so that nothing modal is left
    // behind the message box. A CMYK result that was written leaves its bar
    // at 20 to the pane, which carries it to its end.
    if (m_progress && !(written && m_settings.method == cVprSettings::Method::CMYK))
        m_progress->close();
    m_progress = nullptr;
    if (m_thread) {
        m_thread->callback = nullptr;
        m_thread->deleteLater();
        m_thread = nullptr;
    }
    m_solver.reset();
    m_lists.reset();
    if (!message.isEmpty())
        UserMessages::show(message, UserMessages::Kind::Stop);
    emit finished(written);
}
