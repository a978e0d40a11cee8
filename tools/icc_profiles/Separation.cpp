#include "Separation.h"

#include <algorithm>
#include <cmath>

namespace {
// Black generation, as the class comment describes it.
const double kBlackStartL = 85.0;
const double kBlackCurveExponent = 1.4;
const double kBlackChromaFade = 60.0;
// The delta E that one unit of black away from the curve's counts as.
const double kBlackWeight = 1.0;

const int kMaxSteps = 60;
// Steps of each ink in the grid of starting mixes.
const int kCoarseSteps = 5;

// Moves the mix to the nearest one with each ink within 0..1 and all four within the ink limit.
Inks Constrain(Inks inks)
{
    double sum = 0.0;
    for (double& ink : inks) {
        ink = std::clamp(ink, 0.0, 1.0);
        sum += ink;
    }
    if (sum <= kInkLimit)
        return inks;
    // The nearest mix takes the same amount from every ink that has some left: find it by bisection.
    double low = 0.0;
    double high = 1.0;
    for (int i = 0; i < 50; ++i) {
        const double cut = (low + high) / 2.0;
        double cutSum = 0.0;
        for (double ink : inks)
            cutSum += std::max(ink - cut, 0.0);
        (cutSum > kInkLimit ? low : high) = cut;
    }
    for (double& ink : inks)
        ink = std::max(ink - high, 0.0);
    return inks;
}

// Solves the linear system whose augmented rows are given (size rows of size + 1 numbers) in place; false when
// it is singular. The answer is left in the last column.
bool SolveAugmented(double rows[5][6], int size)
{
    for (int pivot = 0; pivot < size; ++pivot) {
        int best = pivot;
        for (int row = pivot + 1; row < size; ++row) {
            if (std::abs(rows[row][pivot]) > std::abs(rows[best][pivot]))
                best = row;
        }
        if (std::abs(rows[best][pivot]) < 1e-14)
            return false;
        std::swap(rows[pivot], rows[best]);
        for (int row = 0; row < size; ++row) {
            if (row == pivot)
                continue;
            const double factor = rows[row][pivot] / rows[pivot][pivot];
            for (int column = pivot; column <= size; ++column)
                rows[row][column] -= factor * rows[pivot][column];
        }
    }
    for (int row = 0; row < size; ++row)
        rows[row][size] /= rows[row][row];
    return true;
}

// The damped Gauss-Newton step for the inks in use; with holdSum, the step also keeps their sum.
bool DampedStep(const double normal[4][4], const double gradient[4], double damping, const bool used[4], bool holdSum,
                double step[4])
{
    int index[4];
    int count = 0;
    for (int ink = 0; ink < 4; ++ink) {
        step[ink] = 0.0;
        if (used[ink])
            index[count++] = ink;
    }
    if (count == 0)
        return false;
    const int size = holdSum ? count + 1 : count;
    double rows[5][6] = {};
    for (int row = 0; row < count; ++row) {
        for (int column = 0; column < count; ++column)
            rows[row][column] = normal[index[row]][index[column]];
        rows[row][row] += damping * normal[index[row]][index[row]] + 1e-9;
        rows[row][size] = gradient[index[row]];
        if (holdSum) {
            // A Lagrange multiplier for the sum of the step being zero.
            rows[row][count] = 1.0;
            rows[count][row] = 1.0;
        }
    }
    if (!SolveAugmented(rows, size))
        return false;
    for (int row = 0; row < count; ++row)
        step[index[row]] = rows[row][size];
    return true;
}
} // namespace

Separation::Separation(const PressModel& model) : m_pModel(&model)
{
    m_dSolidBlackL = model.RelativeLab({0.0, 0.0, 0.0, 1.0}).L;
    for (int c = 0; c <= kCoarseSteps; ++c) {
        for (int m = 0; m <= kCoarseSteps; ++m) {
            for (int y = 0; y <= kCoarseSteps; ++y) {
                for (int k = 0; k <= kCoarseSteps; ++k) {
                    const Inks inks = {double(c) / kCoarseSteps, double(m) / kCoarseSteps, double(y) / kCoarseSteps,
                                       double(k) / kCoarseSteps};
                    if (inks[0] + inks[1] + inks[2] + inks[3] <= kInkLimit)
                        m_aStarts.push_back({inks, model.RelativeLab(inks)});
                }
            }
        }
    }
}

double Separation::PreferredBlack(const sLab& target) const
{
    const double darkness = std::clamp((kBlackStartL - target.L) / (kBlackStartL - m_dSolidBlackL), 0.0, 1.0);
    const double neutrality = std::clamp(1.0 - std::hypot(target.a, target.b) / kBlackChromaFade, 0.0, 1.0);
    return std::pow(darkness, kBlackCurveExponent) * neutrality;
}

Inks Separation::CoarseStart(const sLab& target, double preferredBlack, bool anyBlack) const
{
    // With anyBlack false, only the mixes whose black is nearest the curve's compete.
    const double nearestBlack = std::round(preferredBlack * kCoarseSteps) / kCoarseSteps;
    const sSample* best = nullptr;
    double bestCost = 0.0;
    for (const sSample& sample : m_aStarts) {
        if (!anyBlack && std::abs(sample.inks[3] - nearestBlack) > 1e-9)
            continue;
        const double error = DeltaE(target, sample.lab);
        const double blackError = kBlackWeight * (sample.inks[3] - preferredBlack);
        const double cost = error * error + blackError * blackError;
        if (!best || cost < bestCost) {
            bestCost = cost;
            best = &sample;
        }
    }
    Inks inks = best->inks;
    if (!anyBlack)
        inks[3] = preferredBlack;
    return Constrain(inks);
}

Inks Separation::InksFor(const sLab& target) const
{
    const double preferredBlack = PreferredBlack(target);
    double cost = 0.0;
    const Inks withCurveBlack = Solve(target, preferredBlack, CoarseStart(target, preferredBlack, false), cost);
    // The search from the curve's black finds the exact match when there is one; otherwise the best mix may lie
    // in another valley, as a dark grey made with all the colour inks and no black does.
    if (cost <= 1e-4)
        return withCurveBlack;
    double otherCost = 0.0;
    const Inks other = Solve(target, preferredBlack, CoarseStart(target, preferredBlack, true), otherCost);
    return otherCost < cost ? other : withCurveBlack;
}

Inks Separation::Solve(const sLab& target, double preferredBlack, const Inks& start, double& cost) const
{
    // The residuals are the colour's difference from the target and black's weighted distance from the curve's.
    const auto evaluate = [&](const Inks& inks, double residual[4]) {
        const sLab lab = m_pModel->RelativeLab(inks);
        residual[0] = target.L - lab.L;
        residual[1] = target.a - lab.a;
        residual[2] = target.b - lab.b;
        residual[3] = kBlackWeight * (preferredBlack - inks[3]);
        return residual[0] * residual[0] + residual[1] * residual[1] + residual[2] * residual[2] +
               residual[3] * residual[3];
    };

    Inks inks = start;
    double residual[4];
    cost = evaluate(inks, residual);
    // Levenberg-Marquardt: Gauss-Newton near the answer, shorter steps along the gradient where it overshoots.
    double damping = 1e-3;
    for (int stepIndex = 0; stepIndex < kMaxSteps && cost > 1e-8; ++stepIndex) {
        double jacobian[4][4] = {};
        const sLab lab = {target.L - residual[0], target.a - residual[1], target.b - residual[2]};
        for (int ink = 0; ink < 4; ++ink) {
            // Step inwards at the upper bound, so that the model is never asked for more than solid.
            const double delta = inks[ink] < 0.5 ? 1e-6 : -1e-6;
            Inks moved = inks;
            moved[ink] += delta;
            const sLab movedLab = m_pModel->RelativeLab(moved);
            jacobian[0][ink] = (movedLab.L - lab.L) / delta;
            jacobian[1][ink] = (movedLab.a - lab.a) / delta;
            jacobian[2][ink] = (movedLab.b - lab.b) / delta;
        }
        jacobian[3][3] = kBlackWeight;
        double normal[4][4];
        double gradient[4];
        for (int i = 0; i < 4; ++i) {
            gradient[i] = 0.0;
            for (int k = 0; k < 4; ++k)
                gradient[i] += jacobian[k][i] * residual[k];
            for (int j = 0; j < 4; ++j) {
                normal[i][j] = 0.0;
                for (int k = 0; k < 4; ++k)
                    normal[i][j] += jacobian[k][i] * jacobian[k][j];
            }
        }
        // An ink held at a bound that the cost pushes further out takes no part in the step, so that the others
        // still move as the free problem asks; likewise the sum at the ink limit.
        bool used[4];
        for (int ink = 0; ink < 4; ++ink)
            used[ink] = !((inks[ink] <= 0.0 && gradient[ink] < 0.0) || (inks[ink] >= 1.0 && gradient[ink] > 0.0));
        const bool atLimit = inks[0] + inks[1] + inks[2] + inks[3] >= kInkLimit - 1e-9;
        bool improved = false;
        while (!improved && damping < 1e10) {
            double step[4];
            if (!DampedStep(normal, gradient, damping, used, false, step))
                break;
            if (atLimit && step[0] + step[1] + step[2] + step[3] > 0.0 &&
                !DampedStep(normal, gradient, damping, used, true, step))
                break;
            Inks next = inks;
            for (int ink = 0; ink < 4; ++ink)
                next[ink] += step[ink];
            next = Constrain(next);
            double nextResidual[4];
            const double nextCost = evaluate(next, nextResidual);
            if (nextCost < cost) {
                const bool converged = cost - nextCost < 1e-10 * cost;
                inks = next;
                cost = nextCost;
                std::copy(nextResidual, nextResidual + 4, residual);
                damping = std::max(damping / 4.0, 1e-9);
                improved = !converged;
                if (converged)
                    break;
            } else {
                damping *= 8.0;
            }
        }
        if (!improved)
            break;
    }
    return inks;
}
