// The batch's processes on Windows: CreateProcessW of this program with its
// standard handles on two anonymous pipes, read by polling with
// PeekNamedPipe.
//
// The children run without a console (DETACHED_PROCESS): a console's Ctrl-C
// and Ctrl-Break reach every process attached to it, whatever its group, so
// children on the batch's console would count each Ctrl-C twice, once from
// the console and once from the batch. A new process group alone would not
// do: it turns Ctrl-C off but still lets Ctrl-Break through. Without a
// console they hear of the user only through the batch, and a closed console
// window, which ends the batch within seconds, leaves them to finish their
// update rather than cutting the devices off half written.

#include <windows.h>

#include <algorithm>
#include <vector>

#include "platform/child_processes.h"
#include "platform/win32_text.h"
#include "platform/windows_command_line.h"

namespace kv {

namespace {

struct Child {
  HANDLE process = nullptr;
  HANDLE out = nullptr;  // its stdout and stderr
  HANDLE in = nullptr;   // its stdin
};

void closeHandle(HANDLE& handle) {
  if (handle != nullptr) {
    ::CloseHandle(handle);
    handle = nullptr;
  }
}

std::wstring selfPath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) {
      return L"kvuploader-cli.exe";
    }
    if (n < path.size()) {
      path.resize(n);
      return path;
    }
    path.resize(path.size() * 2);  // a long path was cut short
  }
}

// A pipe whose end `childEnd` (0 read, 1 write) the child may inherit; the
// parent's end stays its own.
bool makePipe(HANDLE ends[2], int childEnd) {
  if (!::CreatePipe(&ends[0], &ends[1], nullptr, 0)) {
    return false;
  }
  ::SetHandleInformation(ends[childEnd], HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  return true;
}

// Only `inherited` go to the child, whatever else of the batch is
// inheritable at that moment: the pipes of the other children must not stay
// open in it, or their ends would never be seen.
PROCESS_INFORMATION createChild(const std::vector<std::string>& args, HANDLE input, HANDLE output) {
  PROCESS_INFORMATION started{};
  HANDLE inherited[] = {input, output};
  SIZE_T size = 0;
  ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
  std::vector<char> storage(size);
  auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage.data());
  if (!::InitializeProcThreadAttributeList(attributes, 1, 0, &size)) {
    return started;
  }
  STARTUPINFOEXW info{};
  info.StartupInfo.cb = sizeof info;
  info.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  info.StartupInfo.hStdInput = input;
  info.StartupInfo.hStdOutput = output;
  info.StartupInfo.hStdError = output;
  info.lpAttributeList = attributes;
  const std::wstring self = selfPath();
  std::vector<std::string> line = {kv::narrow(self)};
  line.insert(line.end(), args.begin(), args.end());
  std::wstring commandLine = kv::widen(windowsCommandLine(line));
  const bool created = ::UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST,
                                                   inherited, sizeof inherited, nullptr, nullptr) &&
                       ::CreateProcessW(self.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                                        DETACHED_PROCESS | EXTENDED_STARTUPINFO_PRESENT, nullptr,
                                        nullptr, &info.StartupInfo, &started);
  if (!created) {
    started = {};
  }
  ::DeleteProcThreadAttributeList(attributes);
  return started;
}

// Whether child's output has something to read or has ended.
bool readable(const Child& child) {
  DWORD available = 0;
  return child.out != nullptr &&
         (!::PeekNamedPipe(child.out, nullptr, 0, nullptr, &available, nullptr) || available > 0);
}

}  // namespace

struct ChildProcesses::Impl {
  std::vector<Child> children;
  // Set to end a wait early; an auto-reset event, so one wake ends one wait.
  HANDLE wake = nullptr;

  std::vector<size_t> readableNow() const {
    std::vector<size_t> ready;
    for (size_t i = 0; i < children.size(); ++i) {
      if (readable(children[i])) {
        ready.push_back(i);
      }
    }
    return ready;
  }
};

ChildProcesses::ChildProcesses() : m_impl(std::make_unique<Impl>()) {}

ChildProcesses::~ChildProcesses() {
  for (Child& child : m_impl->children) {
    closeHandle(child.out);
    closeHandle(child.in);
    closeHandle(child.process);
  }
  closeHandle(m_impl->wake);
}

void ChildProcesses::allowWakes() {
  if (m_impl->wake == nullptr) {
    m_impl->wake = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
  }
}

void ChildProcesses::wake() {
  if (m_impl->wake != nullptr) {
    ::SetEvent(m_impl->wake);
  }
}

bool ChildProcesses::start(const std::vector<std::string>& args, std::string& error) {
  Child& child = m_impl->children.emplace_back();
  HANDLE out[2];
  HANDLE in[2];
  if (!makePipe(out, 1)) {
    error = kv::lastErrorText(::GetLastError());
    return false;
  }
  if (!makePipe(in, 0)) {
    error = kv::lastErrorText(::GetLastError());
    ::CloseHandle(out[0]);
    ::CloseHandle(out[1]);
    return false;
  }
  const PROCESS_INFORMATION started = createChild(args, in[0], out[1]);
  const DWORD createError = ::GetLastError();
  // The child's ends are its own now: the pipe ends when the child does.
  ::CloseHandle(in[0]);
  ::CloseHandle(out[1]);
  if (started.hProcess == nullptr) {
    error = kv::lastErrorText(createError);
    ::CloseHandle(out[0]);
    ::CloseHandle(in[1]);
    return false;
  }
  ::CloseHandle(started.hThread);
  child = {started.hProcess, out[0], in[1]};
  return true;
}

// Anonymous pipes cannot be waited on with the processes: they are looked
// into every `ms`, the display's period anyway, or at once after a wake().
std::vector<size_t> ChildProcesses::wait(int ms) {
  std::vector<size_t> ready = m_impl->readableNow();
  if (ready.empty()) {
    if (m_impl->wake == nullptr) {
      ::Sleep(static_cast<DWORD>(ms));
    } else {
      ::WaitForSingleObject(m_impl->wake, static_cast<DWORD>(ms));
    }
    ready = m_impl->readableNow();
  }
  return ready;
}

bool ChildProcesses::read(size_t i, std::string& text) {
  Child& child = m_impl->children[i];
  DWORD available = 0;
  if (child.out == nullptr ||
      !::PeekNamedPipe(child.out, nullptr, 0, nullptr, &available, nullptr)) {
    closeHandle(child.out);
    return false;
  }
  char buffer[4096];
  DWORD got = 0;
  if (available == 0) {
    return true;
  }
  if (!::ReadFile(child.out, buffer, std::min<DWORD>(available, sizeof buffer), &got, nullptr)) {
    closeHandle(child.out);
    return false;
  }
  text.append(buffer, got);
  return true;
}

// A write to a child that has ended fails with ERROR_NO_DATA; Windows raises
// nothing for it.
void ChildProcesses::send(size_t i, char byte) {
  const Child& child = m_impl->children[i];
  DWORD written = 0;
  if (child.in != nullptr) {
    ::WriteFile(child.in, &byte, 1, &written, nullptr);
  }
}

void ChildProcesses::end(size_t i, bool kill) {
  constexpr UINT kTerminated = kChildSignalBase + 15;  // as SIGTERM would leave it
  constexpr UINT kKilled = kChildSignalBase + 9;
  if (m_impl->children[i].process != nullptr) {
    ::TerminateProcess(m_impl->children[i].process, kill ? kKilled : kTerminated);
  }
}

std::optional<bool> ChildProcesses::stopChange(size_t /*i*/) {
  return std::nullopt;
}

int ChildProcesses::exitStatus(size_t i) {
  Child& child = m_impl->children[i];
  closeHandle(child.out);
  closeHandle(child.in);
  if (child.process == nullptr) {
    return kChildNotStarted;
  }
  ::WaitForSingleObject(child.process, INFINITE);
  DWORD code = 0;
  ::GetExitCodeProcess(child.process, &code);
  closeHandle(child.process);
  return static_cast<int>(code);
}

int ChildProcesses::endSignal(size_t /*i*/) const {
  return 0;
}

}  // namespace kv
