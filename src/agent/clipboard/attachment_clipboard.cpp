#include "agent/clipboard/attachment_clipboard.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <exception>
#include <utility>

#include "agent/files/safe_file.h"
#include "core/runtime/blocking.h"
#include "platform/clipboard.h"

namespace orvane::agent {

namespace attachment_clipboard {

Result<std::vector<platform::ClipboardFile>> open_bundle(const std::vector<std::filesystem::path>& bundle) {
  std::vector<platform::ClipboardFile> files;
  for (const auto& path : bundle) {
    auto opened = open_file_checked(path, false, 0);
    if (!opened) return fail("An attachment is no longer safe to copy: " + fmt_safe_file_error(opened.error()));
    // The clipboard keeps its own descriptor on the same open file.
    const int held = ::fcntl(opened->fd(), F_DUPFD_CLOEXEC, 0);
    if (held < 0) return fail("An attachment is no longer safe to copy: the file cannot be held open");
    files.push_back({opened->final_path(), platform::OwnedFd(held)});
  }
  return files;
}

// Tells the clipboard to drop the request when the awaiting task goes away first.
class WithdrawOnExit {
 public:
  std::shared_ptr<std::atomic<bool>> flag = std::make_shared<std::atomic<bool>>(false);
  ~WithdrawOnExit() { flag->store(true); }
};

}  // namespace attachment_clipboard

boost::asio::awaitable<Result<void>> copy_attachments_to_clipboard(std::shared_ptr<platform::Clipboard> clipboard,
                                                                   std::vector<std::filesystem::path> bundle) {
  using namespace attachment_clipboard;
  if (!clipboard) co_return fail("Attachment clipboard worker is unavailable");
  WithdrawOnExit withdraw;
  auto job = [clipboard, bundle = std::move(bundle), withdrawn = withdraw.flag]() -> Result<void> {
    auto files = open_bundle(bundle);
    if (!files) return fail(files.error());
    return clipboard->set_files(std::move(*files), withdrawn);
  };
  try {
    co_return co_await core::runtime::spawn_blocking(std::move(job));
  } catch (const std::exception& failure) {
    co_return fail(std::string("Failed to validate attachment bundle: ") + failure.what());
  }
}

}  // namespace orvane::agent
