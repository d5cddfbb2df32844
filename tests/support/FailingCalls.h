#pragma once
// Running a piece of a test in a child process in which the kernel fails one kind of system call, as a
// disk or a file system would: a folder that cannot be synced, a file system that cannot exchange two
// names. The child's answer comes back as text; what the child asserts is lost, so it reports instead.

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <optional>
#include <string>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kvo::test {

// A system call that fails with `error`; with a non-zero `flagMask`, only when argument `argument` has
// one of those bits set; with `onlyValue`, only when that argument is `value` (one descriptor, say).
struct FailingCall {
    int number;
    int error;
    unsigned argument = 0;
    unsigned flagMask = 0;
    bool onlyValue = false;
    unsigned value = 0;
};

#if defined(__x86_64__)
inline constexpr unsigned ThisArchitecture = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
inline constexpr unsigned ThisArchitecture = AUDIT_ARCH_AARCH64;
#else
inline constexpr unsigned ThisArchitecture = 0;
#endif

// From now on, in this process and its children, `call` fails. False when the kernel refuses the filter.
inline bool FailFromNowOn(const FailingCall& call) {
    if (ThisArchitecture == 0)
        return false;
    const unsigned answer = SECCOMP_RET_ERRNO | (unsigned(call.error) & SECCOMP_RET_DATA);
    // The low 32 bits of the argument, on a little-endian machine.
    const unsigned argument = offsetof(seccomp_data, args) + call.argument * sizeof(std::uint64_t);
    const bool conditional = call.flagMask != 0 || call.onlyValue;
    const unsigned comparison = call.onlyValue ? BPF_JEQ : BPF_JSET;
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, ThisArchitecture, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, unsigned(call.number), 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, argument),
        BPF_JUMP(BPF_JMP | comparison | BPF_K, call.onlyValue ? call.value : call.flagMask, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, conditional ? SECCOMP_RET_ALLOW : answer),
        BPF_STMT(BPF_RET | BPF_K, answer),
    };
    const sock_fprog program{sizeof filter / sizeof filter[0], filter};
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// Runs `body` in a forked child, which may make a call fail with FailFromNowOn at any point of it, and
// returns what it answered; nothing when the child did not end normally.
inline std::optional<std::string> InChild(const std::function<std::string()>& body) {
    int answer[2];
    if (::pipe(answer) != 0)
        return std::nullopt;
    const pid_t child = ::fork();
    if (child < 0)
        return std::nullopt;
    if (child == 0) {
        ::close(answer[0]);
        const std::string text = body();
        std::size_t written = 0;
        while (written < text.size()) {
            const ssize_t n = ::write(answer[1], text.data() + written, text.size() - written);
            if (n <= 0)
                std::_Exit(3);
            written += std::size_t(n);
        }
        std::_Exit(0);
    }
    ::close(answer[1]);
    std::string text;
    char buffer[512];
    ssize_t n;
    while ((n = ::read(answer[0], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))
        if (n > 0)
            text.append(buffer, std::size_t(n));
    ::close(answer[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return text;
}

// Runs `body` in a forked child in which `call` fails, and returns what it answered; nothing when the
// child could not set up the failure or did not end normally.
inline std::optional<std::string> InChildWhereItFails(const FailingCall& call,
                                                      const std::function<std::string()>& body) {
    return InChild([&] {
        if (!FailFromNowOn(call))
            std::_Exit(2);
        return body();
    });
}

} // namespace kvo::test
