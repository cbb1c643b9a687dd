// SPDX-License-Identifier: GPL-3.0-or-later
#include "numerics/eMatrix.h"

#include "foundation/NumberText.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace {
// Converts the method names, passed as C strings to checkIndex, eliminate and checkCondition, for
// their exception messages.
QString text(const char* s)
{
    return QString::fromLatin1(s);
}
} // namespace

void eMatrix::ThrowException(const QString& method, const QString& message)
{
    throw NumericsError(QStringLiteral("eMatrix"), method, message);
}

// rows and cols are last indices, as m_nRows and m_nCols hold them. eMatrix(2, 3) has 3 rows and 4
// columns of zeros, and -1 means no rows or no columns.
eMatrix::eMatrix(std::int32_t rows, std::int32_t cols)
{
    resize(rows, cols);
}

void eMatrix::checkIndex(const char* method, std::int32_t r, std::int32_t c) const
{
    // The bounds are inclusive because m_nRows and m_nCols are last indices. Comparing at(r, c)
    // with the storage size also rejects a matrix whose dimensions are set but whose storage is
    // empty, such as the shell T() returns.
    if (r < 0 || r > m_nRows || c < 0 || c > m_nCols || at(r, c) >= m_data.size())
        ThrowException(text(method), QStringLiteral("Index out of range!"));
}

double eMatrix::get(std::int32_t r, std::int32_t c) const
{
    checkIndex("get", r, c);
    return m_data[at(r, c)];
}

void eMatrix::set(std::int32_t r, std::int32_t c, double x)
{
    checkIndex("set", r, c);
    m_data[at(r, c)] = x;
    // Every write through set drops the cached column means, so the next getMean recomputes them.
    forgetMean();
}

std::vector<double> eMatrix::getRow(std::int32_t r) const
{
    // The row is a contiguous run of colCount() values, because storage is row-major, as resize
    // lays it out.
    if (r < 0 || r > m_nRows || m_data.empty())
        ThrowException(QStringLiteral("getRow"), QStringLiteral("Index out of range!"));
    return {m_data.begin() + static_cast<std::ptrdiff_t>(at(r, 0)),
            m_data.begin() + static_cast<std::ptrdiff_t>(at(r, 0) + colCount())};
}

std::vector<double> eMatrix::getCol(std::int32_t c) const
{
    if (c < 0 || c > m_nCols || m_data.empty())
        ThrowException(QStringLiteral("getCol"), QStringLiteral("Index out of range!"));
    std::vector<double> column(rowCount());
    for (std::int32_t r = 0; r <= m_nRows; ++r)
        column[static_cast<std::size_t>(r)] = m_data[at(r, c)];
    return column;
}

void eMatrix::setRow(std::int32_t r, const std::vector<double>& v)
{
    // v must hold at least colCount() values; extra values are ignored. The row index is checked
    // by the first set call, before any cell changes.
    if (static_cast<std::int64_t>(v.size()) - 1 < m_nCols)
        ThrowException(QStringLiteral("setRow"), QStringLiteral("vecter assigned is too small"));
    for (std::int32_t c = 0; c <= m_nCols; ++c)
        set(r, c, v[static_cast<std::size_t>(c)]);
}

void eMatrix::addToDiagonal(double x)
{
    // The diagonal runs to the smaller last index, so a non-square matrix gets x added on its
    // leading square only.
    const std::int32_t last = std::min(m_nRows, m_nCols);
    for (std::int32_t i = 0; i <= last; ++i)
        set(i, i, get(i, i) + x);
}

eMatrix eMatrix::clone() const
{
    // Only the dimensions and values are copied. The copy's cached means are those of a newly
    // built matrix.
    eMatrix copy;
    copy.m_nRows = m_nRows;
    copy.m_nCols = m_nCols;
    copy.m_data = m_data;
    return copy;
}

void eMatrix::copyTo(eMatrix& M) const
{
    // Only the top-left block that both matrices share is copied; M keeps its size and every other
    // value. When either storage is empty nothing changes, not even M's cache.
    const std::int32_t rows = std::min(m_nRows, M.m_nRows);
    const std::int32_t cols = std::min(m_nCols, M.m_nCols);
    if (m_data.empty() || M.m_data.empty())
        return;
    for (std::int32_t r = 0; r <= rows; ++r)
        for (std::int32_t c = 0; c <= cols; ++c)
            M.m_data[M.at(r, c)] = m_data[at(r, c)];
    M.forgetMean();
}

void eMatrix::resize(std::int32_t rows, std::int32_t cols)
{
    if (rows < -1 || cols < -1)
        ThrowException(QStringLiteral("resize"), QStringLiteral("Size out of range!"));
    // -1 is the smallest size allowed and means no rows or no columns. The new storage is
    // zero-filled before the old values are copied in.
    std::vector<double> fresh(static_cast<std::size_t>(rows + 1) * static_cast<std::size_t>(cols + 1), 0.0);
    if (!m_data.empty()) {
        // The block both sizes share keeps its values, and new cells are zero. A 2x2 matrix (last
        // indices 1, 1) resized to (2, 2) keeps its 4 values and gains 5 zeros.
        const std::int32_t keepRows = std::min(rows, m_nRows);
        const std::int32_t keepCols = std::min(cols, m_nCols);
        for (std::int32_t r = 0; r <= keepRows; ++r)
            for (std::int32_t c = 0; c <= keepCols; ++c)
                fresh[static_cast<std::size_t>(c) +
                      static_cast<std::size_t>(r) * static_cast<std::size_t>(cols + 1)] = m_data[at(r, c)];
    }
    m_data = std::move(fresh);
    m_nRows = rows;
    m_nCols = cols;
    forgetMean();
}

eMatrix eMatrix::selectedRows(const std::vector<std::int32_t>& rows) const
{
    // All indices are checked before anything is built. Rows come out in the order given and may
    // repeat. An empty list gives a matrix with no rows (m_nRows of -1).
    for (std::int32_t r : rows) {
        if (r < 0 || r > m_nRows || m_data.empty())
            ThrowException(QStringLiteral("selectRows"), QStringLiteral("Index out of range!"));
    }
    eMatrix result;
    result.m_data.reserve(rows.size() * colCount());
    for (std::int32_t r : rows)
        result.m_data.insert(result.m_data.end(), m_data.begin() + static_cast<std::ptrdiff_t>(at(r, 0)),
                             m_data.begin() + static_cast<std::ptrdiff_t>(at(r, 0) + colCount()));
    result.m_nRows = static_cast<std::int32_t>(rows.size()) - 1;
    result.m_nCols = m_nCols;
    return result;
}

// The whole result is assigned at once, so a bad index throws before this matrix changes.
void eMatrix::selectRows(const std::vector<std::int32_t>& rows)
{
    *this = selectedRows(rows);
}

void eMatrix::selectCols(const std::vector<std::int32_t>& cols)
{
    // As with rows, every column is checked first. Columns keep the order given and may repeat,
    // and each row is rebuilt from the chosen columns.
    for (std::int32_t c : cols) {
        if (c < 0 || c > m_nCols || m_data.empty())
            ThrowException(QStringLiteral("selectCols"), QStringLiteral("Index out of range!"));
    }
    std::vector<double> fresh;
    fresh.reserve(rowCount() * cols.size());
    for (std::int32_t r = 0; r <= m_nRows; ++r)
        for (std::int32_t c : cols)
            fresh.push_back(m_data[at(r, c)]);
    m_data = std::move(fresh);
    m_nCols = static_cast<std::int32_t>(cols.size()) - 1;
    forgetMean();
}

eMatrix eMatrix::T() const
{
    // An empty matrix gives a shell with swapped dimensions and no storage. get, set and getRow
    // reject every index of such a shell.
    if (m_data.empty()) {
        eMatrix shell;
        shell.m_nRows = m_nCols;
        shell.m_nCols = m_nRows;
        return shell;
    }
    eMatrix result(m_nCols, m_nRows);
    for (std::int32_t r = 0; r <= m_nRows; ++r)
        for (std::int32_t c = 0; c <= m_nCols; ++c)
            result.m_data[result.at(c, r)] = m_data[at(r, c)];
    return result;
}

std::vector<double> eMatrix::getMean() const
{
    // The cache counts as valid when it holds one value per column. set, copyTo, resize and
    // selectCols clear it.
    if (static_cast<std::int64_t>(m_mean.size()) - 1 == m_nCols)
        return m_mean;
    m_mean.assign(colCount(), 0.0);
    if (!m_data.empty()) {
        for (std::int32_t r = 0; r <= m_nRows; ++r)
            for (std::int32_t c = 0; c <= m_nCols; ++c)
                m_mean[static_cast<std::size_t>(c)] += m_data[at(r, c)];
    }
    // Each column sum is divided by the row count, m_nRows + 1: 2, 4 and 6 in a column give 4.
    for (double& value : m_mean)
        value = value / (m_nRows + 1);
    return m_mean;
}

std::vector<double> eMatrix::getStdDev() const
{
    const std::vector<double> mean = getMean();
    std::vector<double> deviation(colCount(), 0.0);
    for (std::int32_t c = 0; c <= m_nCols; ++c) {
        double sum = 0.0;
        for (std::int32_t r = 0; r <= m_nRows && !m_data.empty(); ++r) {
            const double e = m_data[at(r, c)] - mean[static_cast<std::size_t>(c)];
            sum = sum + e * e;
        }
        // Dividing by m_nRows, one less than the row count, gives the sample standard deviation.
        // Deviations of -2, 0 and 2 give sqrt(8 / 2) = 2.
        deviation[static_cast<std::size_t>(c)] = std::sqrt(sum / m_nRows);
    }
    return deviation;
}

std::vector<double> eMatrix::getNorm() const
{
    std::vector<double> norm(rowCount(), 0.0);
    if (m_data.empty())
        return norm;
    // Each entry is the Euclidean length of one row: (3, 4) gives 5.
    for (std::int32_t r = 0; r <= m_nRows; ++r) {
        double sum = 0.0;
        for (std::int32_t c = 0; c <= m_nCols; ++c)
            sum = sum + m_data[at(r, c)] * m_data[at(r, c)];
        norm[static_cast<std::size_t>(r)] = std::sqrt(sum);
    }
    return norm;
}

std::vector<std::int32_t> eMatrix::getIdenticalRows(std::int32_t r) const
{
    if (r < 0 || r > m_nRows || m_data.empty())
        ThrowException(QStringLiteral("getIdenticalRows"), QStringLiteral("Index out of range!"));
    std::vector<std::int32_t> identical;
    for (std::int32_t i = 0; i <= m_nRows; ++i) {
        bool same = true;
        for (std::int32_t c = 0; c <= m_nCols && same; ++c)
            same = !(std::fabs(m_data[at(r, c)] - m_data[at(i, c)]) > 0.1);
        if (same)
            identical.push_back(i);
    }
    return identical;
}

// Gauss-Jordan elimination with partial pivoting, on a copy of the matrix. Every row operation is
// repeated on rhs, a row-major block of rowCount() rows by rhsCols columns. On return rhs holds
// the inverse times its old value, and the matrix itself is unchanged.
void eMatrix::eliminate(const char* method, std::vector<double>& rhs, std::size_t rhsCols) const
{
    if (m_nRows != m_nCols)
        ThrowException(text(method), QStringLiteral("Matrix not Square!"));
    const std::size_t n = rowCount();
    if (n == 0)
        return;
    // Dimensions that claim more values than the storage holds, such as a transposed empty shell,
    // are refused here.
    if (m_data.size() != n * n)
        ThrowException(text(method), QStringLiteral("Index out of range!"));
    for (double value : m_data) {
        if (!std::isfinite(value))
            ThrowException(text(method), QStringLiteral("Matrix has elements that are not finite!"));
    }

    std::vector<double> a = m_data;
    const auto A = [&a, n](std::size_t r, std::size_t c) -> double& { return a[c + r * n]; };
    const auto R = [&rhs, rhsCols](std::size_t r, std::size_t c) -> double& { return rhs[c + r * rhsCols]; };

    for (std::size_t i = 0; i < n; ++i) {
        // Partial pivoting: the largest entry of column i from row i down.
        std::size_t pivot = i;
        for (std::size_t j = i + 1; j < n; ++j) {
            if (std::fabs(A(j, i)) > std::fabs(A(pivot, i)))
                pivot = j;
        }
        // A zero here means every remaining entry of column i is zero, so no pivot exists.
        if (!(std::fabs(A(pivot, i)) > 0.0))
            ThrowException(text(method), QStringLiteral("Matrix is singular!"));
        if (pivot != i) {
            // Columns left of i are already zero in both rows, so only the columns from i on need
            // swapping.
            for (std::size_t c = i; c < n; ++c)
                std::swap(A(i, c), A(pivot, c));
            for (std::size_t c = 0; c < rhsCols; ++c)
                std::swap(R(i, c), R(pivot, c));
        }

        const double g = A(i, i);
        // After this division A(i, i) is 1, so the factor f below equals A(r, i).
        for (std::size_t c = i; c < n; ++c)
            A(i, c) = A(i, c) / g;
        for (std::size_t c = 0; c < rhsCols; ++c)
            R(i, c) = R(i, c) / g;

        // Rows above i are cleared as well as those below, so A ends as the identity and rhs needs
        // no back substitution. Rows that are already zero in column i are skipped.
        for (std::size_t r = 0; r < n; ++r) {
            if (r == i || A(r, i) == 0.0)
                continue;
            const double f = A(r, i) / A(i, i);
            for (std::size_t c = i; c < n; ++c)
                A(r, c) = A(r, c) - f * A(i, c);
            for (std::size_t c = 0; c < rhsCols; ++c)
                R(r, c) = R(r, c) - f * R(i, c);
        }
    }
}

// offset and stride locate the inverse inside a wider rhs block, as LeftDivide passes it.
void eMatrix::checkCondition(const char* method, const std::vector<double>& inverse, std::size_t stride,
                             std::size_t offset) const
{
    // Reciprocal condition number in the 1-norm, 1 / (|A| |A^-1|): below the
    // double precision the "inverse" is rounding noise (or infinite).
    const std::size_t n = rowCount();
    double normA = 0.0;
    double normInverse = 0.0;
    for (std::size_t c = 0; c < n; ++c) {
        double columnA = 0.0;
        double columnInverse = 0.0;
        for (std::size_t r = 0; r < n; ++r) {
            columnA += std::fabs(m_data[c + r * n]);
            columnInverse += std::fabs(inverse[offset + c + r * stride]);
        }
        normA = std::max(normA, columnA);
        normInverse = std::max(normInverse, columnInverse);
    }
    // For the identity both norms are 1, so rcond is 1. An infinite inverse norm gives 0, and a
    // NaN fails the >= test, so both throw.
    const double rcond = 1.0 / (normA * normInverse);
    if (!(rcond >= std::numeric_limits<double>::epsilon()))
        ThrowException(text(method), QStringLiteral("Matrix is singular!"));
}

eMatrix eMatrix::Inverse() const
{
    // A non-square matrix gives n = 0 here, but eliminate still throws "Matrix not Square!" before
    // anything is returned. A square empty matrix returns an empty result.
    const std::size_t n = m_nRows == m_nCols ? rowCount() : 0;
    std::vector<double> inverse(n * n, 0.0);
    for (std::size_t i = 0; i < n; ++i)
        inverse[i + i * n] = 1.0;
    eliminate("Inverse", inverse, n);
    if (n > 0)
        checkCondition("Inverse", inverse, n, 0);
    eMatrix result;
    result.m_nRows = m_nRows;
    result.m_nCols = m_nCols;
    result.m_data = std::move(inverse);
    return result;
}

void eMatrix::LeftDivide(std::vector<double>& b) const
{
    if (m_nRows != m_nCols)
        ThrowException(QStringLiteral("LeftDivide"), QStringLiteral("Matrix not Square!"));
    const std::size_t n = rowCount();
    if (b.size() != n)
        ThrowException(QStringLiteral("LeftDivide"), QStringLiteral("Vector size mismatch!"));
    // [b | I]: the identity beside b gives the inverse for the condition test.
    const std::size_t stride = n + 1;
    // For n = 2 the stride is 3, and row r holds b[r] followed by the r-th identity row. Column 0
    // turns into the solution, and columns 1 and 2 into the inverse, which checkCondition reads at
    // offset 1.
    std::vector<double> rhs(n * stride, 0.0);
    for (std::size_t r = 0; r < n; ++r) {
        rhs[r * stride] = b[r];
        rhs[r * stride + 1 + r] = 1.0;
    }
    eliminate("LeftDivide", rhs, stride);
    if (n > 0)
        checkCondition("LeftDivide", rhs, stride, 1);
    // b is overwritten only after both checks pass, so a throw leaves it as it was passed.
    for (std::size_t r = 0; r < n; ++r)
        b[r] = rhs[r * stride];
}

QString eMatrix::display() const
{
    QString out;
    if (m_data.empty())
        return out;
    // Each row becomes one bracketed, comma-separated line.
    for (std::int32_t r = 0; r <= m_nRows; ++r) {
        out += QLatin1Char('[');
        for (std::int32_t c = 0; c <= m_nCols; ++c) {
            if (c > 0)
                out += QStringLiteral(", ");
            out += NumberText::toText(m_data[at(r, c)]);
        }
        out += QStringLiteral("]\n");
    }
    return out;
}

// The scalar operators work on a clone and leave this matrix unchanged.
eMatrix eMatrix::operator+(double x) const
{
    eMatrix result = clone();
    for (double& value : result.m_data)
        value = value + x;
    return result;
}

eMatrix eMatrix::operator*(double x) const
{
    eMatrix result = clone();
    for (double& value : result.m_data)
        value = x * value;
    return result;
}

eMatrix eMatrix::operator/(double x) const
{
    eMatrix result = clone();
    for (double& value : result.m_data)
        value = value / x;
    return result;
}

eMatrix eMatrix::operator+(const eMatrix& B) const
{
    // The storage sizes are compared too, so an empty shell and a filled matrix of the same
    // dimensions cannot be added.
    if (B.m_nRows != m_nRows || B.m_nCols != m_nCols || B.m_data.size() != m_data.size())
        ThrowException(QStringLiteral("Operator_Add"), QStringLiteral("matrix add dimension mismatch"));
    eMatrix result = clone();
    for (std::size_t i = 0; i < result.m_data.size(); ++i)
        result.m_data[i] = result.m_data[i] + B.m_data[i];
    return result;
}

eMatrix eMatrix::operator*(const eMatrix& B) const
{
    // Only the inner dimensions must agree. If either storage is empty, the result is the zero
    // matrix of size (m_nRows, B.m_nCols) from the constructor.
    if (B.m_nRows != m_nCols)
        ThrowException(QStringLiteral("MatrixMult"), QStringLiteral("Inner dimension mismatch!"));
    eMatrix result(m_nRows, B.m_nCols);
    if (m_data.empty() || B.m_data.empty())
        return result;
    for (std::int32_t r = 0; r <= m_nRows; ++r) {
        for (std::int32_t c = 0; c <= B.m_nCols; ++c) {
            double sum = 0.0;
            for (std::int32_t k = 0; k <= m_nCols; ++k)
                sum = sum + m_data[at(r, k)] * B.m_data[B.at(k, c)];
            result.m_data[result.at(r, c)] = sum;
        }
    }
    return result;
}

eMatrix eMatrix::operator-(const std::vector<double>& v) const
{
    eMatrix result = clone();
    if (m_data.empty())
        return result;
    for (std::int32_t r = 0; r <= m_nRows; ++r) {
        for (std::int32_t c = 0; c <= m_nCols; ++c) {
            // v is subtracted from every row, column by column. A short v counts as zeros in its
            // missing places, and extra entries are ignored.
            const double vc = static_cast<std::size_t>(c) < v.size() ? v[static_cast<std::size_t>(c)] : 0.0;
            result.m_data[at(r, c)] = m_data[at(r, c)] - vc;
        }
    }
    return result;
}

eMatrix eMatrix::operator/(const std::vector<double>& v) const
{
    // Unlike subtraction, division needs exactly one divisor per column.
    if (v.size() != colCount())
        ThrowException(QStringLiteral("Operator_Divide"), QStringLiteral("matrix divide dimension mismatch"));
    eMatrix result = clone();
    if (m_data.empty())
        return result;
    for (std::int32_t r = 0; r <= m_nRows; ++r)
        for (std::int32_t c = 0; c <= m_nCols; ++c)
            result.m_data[at(r, c)] = m_data[at(r, c)] / v[static_cast<std::size_t>(c)];
    return result;
}

std::vector<double> eMatrix::operator*(const std::vector<double>& v) const
{
    std::vector<double> product(rowCount(), 0.0);
    if (m_data.empty())
        return product;
    for (std::int32_t r = 0; r <= m_nRows; ++r) {
        double sum = 0.0;
        for (std::int32_t c = 0; c <= m_nCols; ++c) {
            // This gives the product A v, one value per row, with missing entries of v taken as
            // zero.
            const double vc = static_cast<std::size_t>(c) < v.size() ? v[static_cast<std::size_t>(c)] : 0.0;
            sum = sum + m_data[at(r, c)] * vc;
        }
        product[static_cast<std::size_t>(r)] = sum;
    }
    return product;
}

std::vector<double> operator*(const std::vector<double>& v, const eMatrix& A)
{
    std::vector<double> product(A.colCount(), 0.0);
    if (A.m_data.empty())
        return product;
    // This gives the row vector v times A, one value per column, with missing entries of v taken
    // as zero.
    for (std::int32_t c = 0; c <= A.m_nCols; ++c) {
        double sum = 0.0;
        for (std::int32_t r = 0; r <= A.m_nRows; ++r) {
            const double vr = static_cast<std::size_t>(r) < v.size() ? v[static_cast<std::size_t>(r)] : 0.0;
            sum = sum + vr * A.m_data[A.at(r, c)];
        }
        product[static_cast<std::size_t>(c)] = sum;
    }
    return product;
}
