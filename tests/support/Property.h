#pragma once
// Generated-input checks: a property runs on cases drawn by RapidCheck for a
// budget of seconds, in rounds, each round from its own seed. A failure is
// shrunk and names the seed that brings it back as the first round:
//   QV_PROP_SEED=<seed> QV_PROP_SECONDS=600 ctest -R <test>
// QV_PROP_SECONDS overrides every property's budget (a longer run on demand).
#include <rapidcheck.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>

namespace testenv {

struct PropertyRun {
    bool ok = true;
    int cases = 0; // cases that passed
    int rounds = 0;
    uint64_t seed = 0;  // the seed of the first round
    std::string report; // what failed, and how to run it again
};

inline double propertySeconds(double defaultSeconds)
{
    const char *s = std::getenv("QV_PROP_SECONDS");
    return s && *s ? std::strtod(s, nullptr) : defaultSeconds;
}

inline uint64_t propertySeed()
{
    const char *s = std::getenv("QV_PROP_SEED");
    if (s && *s)
        return std::strtoull(s, nullptr, 10);
    return std::random_device{}() * 4294967296ull + std::random_device{}();
}

// Runs prop (a callable taking generated arguments, asserting with RC_ASSERT)
// until the budget is spent or a case fails. casesPerRound bounds one round.
template <typename Testable>
PropertyRun runProperty(const std::string &name, double defaultSeconds, Testable &&prop, int casesPerRound = 25,
                        int maxSize = 100)
{
    using namespace rc::detail;
    PropertyRun run;
    run.seed = propertySeed();
    const auto budget = std::chrono::duration<double>(propertySeconds(defaultSeconds));
    const auto start = std::chrono::steady_clock::now();
    const Property property = toProperty(prop);
    do {
        TestParams params;
        params.seed = run.seed + static_cast<uint64_t>(run.rounds);
        params.maxSuccess = casesPerRound;
        params.maxSize = maxSize;
        TestMetadata meta;
        meta.id = name;
        meta.description = name;
        const TestResult result = checkProperty(property, meta, params);
        ++run.rounds;
        if (!result.template is<SuccessResult>()) {
            std::ostringstream out;
            printResultMessage(result, out);
            out << "\nRun it again: QV_PROP_SEED=" << params.seed << " (property " << name << ")";
            run.ok = false;
            run.report = out.str();
            return run;
        }
        run.cases += result.template get<SuccessResult>().numSuccess;
    } while (std::chrono::steady_clock::now() - start < budget);
    std::ostringstream out;
    out << name << ": " << run.cases << " generated cases in " << run.rounds << " rounds, seed " << run.seed;
    run.report = out.str();
    return run;
}

} // namespace testenv

#ifdef GTEST_API_
// GoogleTest: fails the running test with the shrunk case and its seed; prints
// the count of cases on success.
#define QV_CHECK_PROPERTY(seconds, ...)                                                                                \
    do {                                                                                                               \
        const auto *qvInfo = ::testing::UnitTest::GetInstance()->current_test_info();                                  \
        const auto qvRun = ::testenv::runProperty(std::string(qvInfo->test_suite_name()) + "." + qvInfo->name(),       \
                                                  seconds, __VA_ARGS__);                                               \
        if (qvRun.ok)                                                                                                  \
            std::cout << qvRun.report << std::endl;                                                                    \
        else                                                                                                           \
            FAIL() << qvRun.report;                                                                                    \
    } while (0)
#endif
