// SPDX-License-Identifier: GPL-3.0-or-later
#include "ReferenceLBFGSB.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

// The Fortran entry point: every argument by reference, the two CHARACTER*60
// arguments followed by their lengths as hidden trailing arguments (size_t
// with gfortran 8 and later), LOGICAL as a 4-byte integer.
extern "C" void setulb_(const int* n, const int* m, double* x, const double* l, const double* u,
                        const int* nbd, double* f, double* g, const double* factr, const double* pgtol,
                        double* wa, int* iwa, char* task, const int* iprint, char* csave, int* lsave,
                        int* isave, double* dsave, std::size_t taskLength, std::size_t csaveLength);
// The gfortran runtime's FLUSH statement.
extern "C" void _gfortran_flush_i4(const int* unit);

namespace ReferenceLBFGSB {

namespace {
constexpr std::size_t kTextLength = 60;

// Fortran CHARACTER fields carry no terminator: the whole 60 bytes are blank-filled first, then at
// most 60 bytes of value are copied over the front.
void setText(char* field, const char* value)
{
    std::memset(field, ' ', kTextLength);
    std::memcpy(field, value, std::min(std::strlen(value), kTextLength));
}

// Only the prefix is compared, because the library leaves task blank-padded rather than
// terminated.
bool startsWith(const char* field, const char* prefix)
{
    return std::strncmp(field, prefix, std::strlen(prefix)) == 0;
}

} // namespace

QuietOutput::QuietOutput()
{
    // Flushed before the swap so C output already buffered still reaches the real standard output.
    std::fflush(stdout);
    m_saved = ::dup(STDOUT_FILENO);
    const int null = ::open("/dev/null", O_WRONLY);
    // Redirects only when both descriptors opened; otherwise output is left where it was and the
    // destructor restores nothing.
    if (m_saved >= 0 && null >= 0)
        ::dup2(null, STDOUT_FILENO);
    if (null >= 0)
        ::close(null);
}

QuietOutput::~QuietOutput()
{
    const int unit = 6;
    // Unit 6 is flushed while it still points at /dev/null, so buffered Fortran text does not
    // appear after restoring.
    _gfortran_flush_i4(&unit);
    if (m_saved >= 0) {
        ::dup2(m_saved, STDOUT_FILENO);
        ::close(m_saved);
    }
}

Outcome minimize(int n, int m, std::vector<double>& x, const std::vector<double>& l,
                 const std::vector<double>& u, const std::vector<int>& nbd, double factr, double pgtol,
                 int maxIterations, const Objective& objective,
                 const std::function<void(double f)>& onIterate)
{
    const std::size_t nn = static_cast<std::size_t>(n);
    const std::size_t mm = static_cast<std::size_t>(m);
    std::vector<double> g(nn, 0.0);
    // Work array length for n = 10, m = 5: 100 + 50 + 275 + 40 = 465 doubles.
    std::vector<double> wa(2 * mm * nn + 5 * nn + 11 * mm * mm + 8 * mm, 0.0);
    std::vector<int> iwa(3 * nn, 0);
    char task[kTextLength];
    char csave[kTextLength];
    int lsave[4] = {0, 0, 0, 0};
    int isave[44] = {};
    double dsave[29] = {};
    const int iprint = -1;
    double f = 0.0;

    Outcome outcome;
    setText(task, "START");
    setText(csave, "");
    // An FG task asks for f and g at x, then the library is called again; anything but FG or NEW_X
    // is a final task and ends the loop.
    for (;;) {
        setulb_(&n, &m, x.data(), l.data(), u.data(), nbd.data(), &f, g.data(), &factr, &pgtol, wa.data(),
                iwa.data(), task, &iprint, csave, lsave, isave, dsave, kTextLength, kTextLength);
        if (startsWith(task, "FG")) {
            objective(x.data(), f, g.data());
            ++outcome.evaluations;
            continue;
        }
        if (startsWith(task, "NEW_X")) {
            if (onIterate)
                onIterate(f);
            // The library is not called again after this STOP; the loop simply breaks with the
            // replaced text.
            if (isave[29] >= maxIterations) // isave(30): iterations done
                setText(task, "STOP: iteration limit");
            else
                continue;
        }
        break;
    }
    outcome.task.assign(task, kTextLength);
    // If the text were all blanks, find_last_not_of gives npos, npos + 1 wraps to 0 and the string
    // ends empty.
    outcome.task.erase(outcome.task.find_last_not_of(' ') + 1);
    outcome.iterations = isave[29];
    outcome.f = f;
    return outcome;
}

} // namespace ReferenceLBFGSB
