#pragma once

#include <chrono>
#include <optional>
#include <sys/types.h>

// Whether OpenGL on this X display renders in software (Mesa's llvmpipe or softpipe, as under Xvfb
// or in many virtual machines). The question is asked in a short-lived child process: loading an
// OpenGL driver maps tens of MiB into a process, and they would stay in this one whatever it then
// draws with.
class SoftwareGlProbe {
public:
    // Forks the child that asks. Call it before any other thread runs. Without an X display
    // (DISPLAY unset) nothing is started and the answer is unknown.
    static SoftwareGlProbe start();

    SoftwareGlProbe() = default;
    SoftwareGlProbe(SoftwareGlProbe &&other) noexcept;
    SoftwareGlProbe &operator=(SoftwareGlProbe &&other) noexcept;
    SoftwareGlProbe(const SoftwareGlProbe &) = delete;
    SoftwareGlProbe &operator=(const SoftwareGlProbe &) = delete;
    // Ends a child that has not answered.
    ~SoftwareGlProbe();

    // The answer, waiting for it at most `timeout` the first time; none when it is unknown (no
    // display, a driver that does not say, no answer in time).
    std::optional<bool> rendersInSoftware(std::chrono::milliseconds timeout);

private:
    void finish();

    pid_t m_child = -1;
    int m_answer = -1;  // the read end of the child's pipe
    std::optional<bool> m_result;
};
