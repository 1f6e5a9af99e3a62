#include "wbx/Host.h"

#include <atomic>
#include <cmath>
#include <map>
#include <mutex>

namespace {

struct HostState {
    std::atomic<bool> server{false};
    std::atomic<bool> development{false};
    std::atomic<bool> cleanScreen{false};
    std::atomic<bool> koppel{false};
    std::atomic<WBxUtil::EEdition> edition{WBxUtil::EEdition::kStandard};
    std::atomic<std::uint32_t> language{0x0409};
    std::atomic<WBxRegister::ERun> run{WBxRegister::ERun::kNormal};
    std::mutex mutex;
    std::map<int, std::uint32_t> debugNumbers;
};

HostState& State() {
    static auto* state = new HostState;
    return *state;
}

} // namespace

namespace WBxUtil {

bool IsServer() { return State().server; }
void SetServer(bool server) { State().server = server; }
bool IsDevelopment() { return State().development; }
void SetDevelopment(bool development) { State().development = development; }
bool IsInCleanScreenMode() { return State().cleanScreen; }
void SetCleanScreenMode(bool on) { State().cleanScreen = on; }
EEdition GetEdition() { return State().edition; }
void SetEdition(EEdition edition) { State().edition = edition; }
bool IsCorvaneClassic() { return GetEdition() == EEdition::kClassic; }
bool IsCorvaneX() { return GetEdition() == EEdition::kX; }
bool IsKoppel() { return State().koppel; }
void SetKoppel(bool koppel) { State().koppel = koppel; }
std::uint32_t GetCorvaneLangIDInstatlled() { return State().language; }
void SetCorvaneLangIDInstalled(std::uint32_t languageId) { State().language = languageId; }

std::uint32_t GetDebugNumber(int index) {
    std::lock_guard lock(State().mutex);
    auto it = State().debugNumbers.find(index);
    return it == State().debugNumbers.end() ? 0 : it->second;
}

void SetDebugNumber(int index, std::uint32_t value) {
    std::lock_guard lock(State().mutex);
    State().debugNumbers[index] = value;
}

bool FUZZ_EQ(double a, double b, double tolerance) { return std::fabs(a - b) <= tolerance; }
bool FUZZ_EQ(float a, float b, float tolerance) { return std::fabs(a - b) <= tolerance; }

} // namespace WBxUtil

namespace WBxRegister {

bool Reregistered() { return State().run == ERun::kReregister; }
bool Unregistered() { return State().run == ERun::kUnregister; }
void SetRun(ERun run) { State().run = run; }

} // namespace WBxRegister
