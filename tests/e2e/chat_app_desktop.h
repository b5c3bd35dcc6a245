/*
 * Runs the executable on its own X display and temporary home, drives it with synthetic keys and
 * clicks, and learns what happened from the lines it prints. The script in kChatProbe and the
 * methods of ChatAppDesktop are two halves of one contract: the script logs "[Probe] ..." lines,
 * and the methods search the child's output for those exact heads and parse the JSON behind them,
 * so a changed head or key order must change on both sides. A test writes the configuration, calls
 * start(), then asks questions and reads reports. restart() reuses the home and the environment
 * that start() prepared, so it depends on an earlier start().
 */
#pragma once
// The chat as a user reaches it in the real executable: a private X display
// with openbox, a fresh home whose configuration points the chat at a model
// server on this machine, onboarding walked by keyboard to the user's own
// model services, then the chat page. A probe script in the main page
// (ORVANE_MAIN_PAGE_PROBE) opens the chat page, keeps the composer focused
// and reports through the page's console (ORVANE_WEBVIEW_CONSOLE) what the
// user sees: "[Probe] ready" once the composer takes text, "[Probe]
// attachments [...]" (the thumbnails' address heads) and "[Probe] composer
// \"...\"" (the text typed or pasted) when they change, and
// "[Probe] turn {...}" once a sent question's answer (the given head words
// "... End of answer N.") shows whole from the stored conversation: the
// frames from the send to the one that draws it (count, median, longest,
// over 33 ms, over 50 ms), when
// (Date.now()) the first streamed text showed, the streamed answer gave way
// and the final answer showed, and the probe's own time in a frame (longest
// and total), and the chat events that crossed to the page for it (count and
// UTF-8 bytes); and "[Probe] opening {...}" 5 s after the chat page, opened by
// the probe, first took text: the frames from the click on (count, longest,
// over 33 ms, over 50 ms from 1.5 s after the click on, the slow ones) and
// when the page took text after the click.
#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "e2e/onboarding_walk.h"
#include "support/app_environment.h"
#include "support/running_child.h"
#include "support/temp_dir.h"
#include "support/x_display.h"

namespace orvane::test {

// Each animation frame books the gap since the last one, reads the page, then reports. A turn
// starts once Return was pressed and the last question's number exceeds `sent`: row 4 gives
// floor(4 / 2) + 1 = turn 3. `final_at` is set before that frame paints, so the report waits for
// the next frame, whose gap covers the painting. The median is the sorted gap at floor(n / 2), the
// upper middle one of an even count. `turn` must stay the object's first key, because
// turn_report() searches for it there. ANSWER_HEAD is a placeholder that start() fills in.
inline constexpr const char* kChatProbe = R"JS((() => {
  const log = (what, value) => console.log('[Probe] ' + what + ' ' + JSON.stringify(value));
  const visible = (element) => element && element.getBoundingClientRect().width > 0;
  let ready = false;
  let opening = null;
  const OPENING_AFTER_READY_MS = 5000;
  // From this long after the click, the opening should have settled.
  const OPENING_SETTLED_MS = 1500;
  let attachments = '[]';
  let composer = '';
  let turn = null;
  // Turns are numbered by the row the page gives the question: a turn is a
  // question and its answer, so the question of turn N is row 2(N-1). The
  // rows are virtualised, so counting the questions in the page stops at the
  // few it holds. Only a question sent with Return since the last report
  // starts a turn: a conversation opened after a restart is no new turn.
  let sent = 0;
  let sending = false;
  // What crossed from the app to the page for the turn: the chat events as
  // the bridge got them (a streamed answer's added characters), in UTF-8 bytes.
  const bytes = new TextEncoder();
  window.__ORVANE__?.listen('chat-event', (delivered) => {
    if (!turn) return;
    turn.crossed_events += 1;
    turn.crossed_bytes += bytes.encode(JSON.stringify(delivered.payload)).length;
  });
  window.addEventListener('keydown', (event) => {
    if (event.key === 'Enter') sending = true;
  }, true);
  const questionNumber = (question) => {
    const index = Number(question?.closest('.chat-row')?.dataset.index);
    return Number.isInteger(index) ? Math.floor(index / 2) + 1 : 0;
  };
  // The test's question "what does the transcript show", asked with a key
  // no page takes (Ctrl+Shift+F8) and answered in short lines (the web
  // process writes a long one in parts): "[Probe] view {...}", one
  // "[Probe] view-answer {...}" per answer in the page, "[Probe] view-end": its
  // scroll, the rows in the page, the answers' first paragraph and last line
  // (in the window's coordinates), the focus, and what of the view holds no
  // row (empty), holds a piece not formatted yet (plain) or shows Markdown's
  // marks (fences, emphasis marks).
  let views = 0;
  const rect = (box) => box && { top: Math.round(box.top), bottom: Math.round(box.bottom), left: Math.round(box.left), right: Math.round(box.right) };
  const lastLine = (element) => {
    const walker = document.createTreeWalker(element, NodeFilter.SHOW_TEXT, { acceptNode: (node) => (node.data.trim() ? 1 : 3) });
    let text = null;
    for (let node = walker.nextNode(); node; node = walker.nextNode()) text = node;
    if (!text) return null;
    const range = document.createRange();
    const end = text.data.trimEnd().length;
    range.setStart(text, Math.max(0, end - 1));
    range.setEnd(text, end);
    return rect([...range.getClientRects()].at(-1));
  };
  const view = () => {
    const scroller = document.querySelector('.page[data-page="chat"] .chat-transcript-scroller');
    if (!scroller) return { seq: views, scroller: false };
    const box = scroller.getBoundingClientRect();
    const height = box.bottom - box.top;
    const rows = [...scroller.querySelectorAll('.chat-row')].map((row) => ({ row, index: Number(row.dataset.index), box: row.getBoundingClientRect() }))
      .sort((a, b) => a.box.top - b.box.top);
    const visibleRows = rows.filter(({ box: r }) => r.bottom > box.top && r.top < box.bottom);
    // The view's height that no row covers, leaving out the gaps between rows and at the ends.
    let empty = 0;
    let reached = box.top;
    for (const { box: r } of visibleRows) {
      if (r.top - reached > 32) empty += Math.min(r.top, box.bottom) - reached;
      reached = Math.max(reached, r.bottom);
    }
    const atEnd = scroller.scrollHeight - scroller.clientHeight - scroller.scrollTop <= 2;
    if (!atEnd && box.bottom - reached > 32) empty += box.bottom - reached;
    let plain = 0;
    let marks = 0;
    for (const { row } of visibleRows) {
      for (const piece of row.querySelectorAll('.chat-markdown-plain, .chat-markdown-piece, .chat-markdown-source, .chat-markdown-pending')) {
        const r = piece.getBoundingClientRect();
        if (r.bottom <= box.top || r.top >= box.bottom) continue;
        const seen = Math.min(r.bottom, box.bottom) - Math.max(r.top, box.top);
        if (piece.matches('.chat-markdown-plain, .chat-markdown-source')) plain += seen;
        if (piece.matches('.chat-markdown-pending')) empty += seen;
        if (!piece.matches('.chat-markdown-piece') || !piece.querySelector('.chat-markdown-piece')) marks += (piece.textContent.match(/```|\*\*/g) ?? []).length;
      }
    }
    const answers = rows.filter(({ row }) => row.querySelector('.chat-message.assistant')).map(({ row, index, box: r }) => {
      const text = row.querySelector('.chat-markdown');
      const first = text?.querySelector('p');
      return { index, top: Math.round(r.top), bottom: Math.round(r.bottom), first: rect(first?.getClientRects()[0]), last: text ? lastLine(text) : null };
    });
    const focus = document.activeElement;
    return { seq: views, scroll_top: Math.round(scroller.scrollTop), scroll_height: scroller.scrollHeight, client_height: scroller.clientHeight,
             to_end: Math.round(scroller.scrollHeight - scroller.clientHeight - scroller.scrollTop), view: rect(box),
             rows: visibleRows.map(({ index }) => index), answers, empty: Math.round(empty) / height, plain: Math.round(plain) / height, marks,
             focus: focus ? focus.className || focus.tagName : null, selection: String(document.getSelection() ?? '').length };
  };
  window.addEventListener('keydown', (event) => {
    if (!(event.ctrlKey && event.shiftKey && event.key === 'F8')) return;
    event.preventDefault();
    event.stopImmediatePropagation();
    views += 1;
    const { answers, ...shown } = view();
    log('view', shown);
    for (const answer of answers ?? []) log('view-answer', { seq: views, ...answer });
    log('view-end', { seq: views });
  }, true);
  let last = performance.now();
  // Live lists, which the page keeps and recounts only after a change: a
  // query over the whole page each frame costs milliseconds once it holds
  // a few long answers.
  const users = document.getElementsByClassName('chat-message user');
  const assistants = document.getElementsByClassName('chat-message assistant');
  const streamings = document.getElementsByClassName('chat-message streaming');
  // The page's sample turn, drawn once out of sight before the first question, is no turn of the user's.
  const seen = (list) => [...list].filter((element) => !element.closest('.chat-warm-up'));
  const thumbnails = document.getElementsByClassName('chat-attachment');
  const inputs = document.getElementsByClassName('chat-input');
  // The answer that ended the turn before, which need not be read again.
  let earlier = null;
  // Whether a piece of the answer still waiting for its formatting (it
  // holds its text plain) is in the transcript's view: what the user reads
  // there is formatted. The pieces are in order, so the walk ends below the view.
  const plainInView = (answer) => {
    const box = answer.closest('.chat-transcript-scroller')?.getBoundingClientRect();
    if (!box) return false;
    for (const plain of answer.getElementsByClassName('chat-markdown-plain')) {
      const rect = plain.getBoundingClientRect();
      if (rect.top >= box.bottom) break;
      if (rect.bottom > box.top && rect.height > 0) return true;
    }
    return false;
  };
  // An answer shows whole once its first piece begins as the answer does, its
  // last ends it (every piece holds its text, formatted or plain) and what of
  // it is in view is formatted. Only those two pieces are read: the text of a
  // whole long answer takes milliseconds to gather, and the probe runs every frame.
  const ends = (answer) => {
    const texts = answer.querySelectorAll('.chat-markdown');
    return [texts[0]?.firstElementChild, texts[texts.length - 1]?.lastElementChild];
  };
  const whole = (answer, number) => {
    const [first, end] = ends(answer);
    return first?.textContent.trimStart().startsWith(ANSWER_HEAD) && end?.textContent.includes('End of answer ' + number + '.') &&
        !answer.querySelector('.chat-markdown-source') && !plainInView(answer);
  };
  // What keeps an answer from showing whole, told 10, 30 and 100 s after its stream gave way.
  const waiting = (answer, number) => {
    const [first, end] = ends(answer);
    return { turn: number, first_class: first?.className ?? null, first_head: first?.textContent.trimStart().slice(0, 40) ?? null,
             end_has_it: Boolean(end?.textContent.includes('End of answer ' + number + '.')),
             source_pieces: answer.querySelectorAll('.chat-markdown-source').length,
             empty_boxes: answer.querySelectorAll('.chat-markdown-pending').length,
             plain_pieces: answer.getElementsByClassName('chat-markdown-plain').length, plain_in_view: plainInView(answer) };
  };
  // The time from a frame's start to the first task after it: its
  // animation callbacks, then its layout and paint.
  let drawn = null;
  const afterFrame = new MessageChannel();
  afterFrame.port1.onmessage = () => (drawn = Math.round(performance.now() - last));
  const frame = (now) => {
    const gap = now - last;
    last = now;
    let shown = null;
    if (turn) {
      turn.frames += 1;
      turn.gaps.push(gap);
      turn.longest_frame_ms = Math.max(turn.longest_frame_ms, gap);
      if (gap > 33) {
        turn.over_33 += 1;
        // Where the 20 longest fell: milliseconds after the send, how long,
        // and how much of that the frame before took for its own callbacks,
        // layout and paint (null where nothing else ran before this frame).
        turn.slow.push([Math.round(Date.now() - turn.sent_at), Math.round(gap), drawn]);
        if (turn.slow.length > 20) turn.slow.splice(turn.slow.reduce((low, frame, at, all) => (frame[1] < all[low][1] ? at : low), 0), 1);
      }
      if (gap > 50) turn.over_50 += 1;
      // The answer showed in the frame before: this frame's gap is the one that drew it.
      if (turn.final_at !== null) shown = turn;
    }
    if (opening) {
      opening.frames += 1;
      opening.longest_frame_ms = Math.max(opening.longest_frame_ms, gap);
      const since = Date.now() - opening.clicked_at;
      if (gap > 33) {
        opening.over_33 += 1;
        if (opening.slow.length < 40) opening.slow.push([Math.round(since), Math.round(gap), drawn]);
      }
      if (gap > 50 && since > OPENING_SETTLED_MS) opening.over_50_after_settled += 1;
      if (ready && Date.now() - opening.clicked_at - opening.shown_after_click_ms > OPENING_AFTER_READY_MS) {
        log('opening', opening);
        opening = null;
      }
    }
    const probing = performance.now();
    if (!ready) {
      const chat = [...document.querySelectorAll('.sidebar-nav button')].find((b) => b.textContent.trim() === '助理');
      const input = document.querySelector('.page[data-page="chat"]:not([hidden]) .chat-input:not([disabled])');
      if (input) {
        input.focus();
        ready = true;
        if (opening) opening.shown_after_click_ms = Date.now() - opening.clicked_at;
        log('ready', true);
      } else if (visible(chat) && !document.querySelector('.onboarding.shown') && !opening) {
        opening = { clicked_at: Date.now(), frames: 0, longest_frame_ms: 0, over_33: 0, over_50_after_settled: 0, slow: [],
                    shown_after_click_ms: null };
        chat.click();
      }
    }
    const typed = inputs[0]?.value ?? '';
    if (typed !== composer) {
      composer = typed;
      log('composer', typed);
    }
    const heads = JSON.stringify([...thumbnails].flatMap((thumbnail) => [...thumbnail.getElementsByTagName('img')].map((img) => img.src.slice(0, 22))));
    if (heads !== attachments) {
      attachments = heads;
      log('attachments', JSON.parse(heads));
    }
    const answer = seen(assistants).at(-1);
    const asked = questionNumber(seen(users).at(-1));
    if (!turn && sending && asked > sent) {
      sent = asked;
      sending = false;
      turn = { turn: sent, sent_at: Date.now(), frames: 0, gaps: [], longest_frame_ms: 0, over_33: 0, over_50: 0, slow: [],
               first_text_at: null, streaming_gone_at: null, final_at: null, probe_ms_max: 0, probe_ms_total: 0,
               crossed_events: 0, crossed_bytes: 0 };
    }
    if (turn && !shown) {
      const streaming = seen(streamings)[0];
      // The streamed answer's first element in the page is enough: any text in
      // it shows (a long answer's pieces not in the page yet are empty boxes).
      if (turn.first_text_at === null && streaming?.querySelector('.chat-markdown > :not(.chat-markdown-pending)')?.textContent.trim()) {
        turn.first_text_at = Date.now();
      }
      if (turn.first_text_at !== null && turn.streaming_gone_at === null && !streaming) turn.streaming_gone_at = Date.now();
      if (turn.final_at === null && !streaming && answer && answer !== earlier && whole(answer, turn.turn)) turn.final_at = Date.now();
      const since = turn.streaming_gone_at === null ? 0 : Date.now() - turn.streaming_gone_at;
      if (turn.final_at === null && answer && since > [10000, 30000, 100000][turn.told ?? 0]) {
        turn.told = (turn.told ?? 0) + 1;
        log('waiting', waiting(answer, turn.turn));
      }
    }
    if (turn) {
      const spent = performance.now() - probing;
      turn.probe_ms_max = Math.max(turn.probe_ms_max, spent);
      turn.probe_ms_total += spent;
    }
    if (shown) {
      const gaps = shown.gaps.sort((a, b) => a - b);
      delete shown.gaps;
      log('turn', { ...shown, median_frame_ms: gaps[Math.floor(gaps.length / 2)] ?? 0 });
      earlier = answer;
      turn = null;
      document.querySelector('.chat-input')?.focus();
    }
    drawn = null;
    afterFrame.port2.postMessage(0);
    requestAnimationFrame(frame);
  };
  requestAnimationFrame(frame);
})();
)JS";

// One desktop session for one test. The calls go in the order write_config(), start(), then ask()
// with turn_report(); start() writes no configuration itself. The methods that read output
// dereference `app`, so they need start() to have launched the executable. Failures come back as
// false or an empty optional, so the test decides how to report them.
class ChatAppDesktop {
 public:
  // `answer_head`: the words every answer of the model server begins with.
  explicit ChatAppDesktop(std::string answer_head, WebDrawing drawing = WebDrawing::kWithoutCompositing)
      : answer_head_(std::move(answer_head)), drawing_(drawing) {
    // Made here so that the directory exists before start() narrows its permissions; setting
    // permissions on a missing path would throw.
    std::filesystem::create_directories(home_ / "run");
  }

  // Only builds the path; write_config() creates the directory.
  std::filesystem::path config_dir() const { return home_ / "config" / "Orvane"; }
  // The reference points into display_, so it is valid for as long as this object lives.
  const std::string& display_name() const { return display_.name(); }
  // Lets a test look at the files the application leaves behind, which restart() finds again.
  const std::filesystem::path& home() const { return home_.path(); }

  // The chat on "openai_compatible" at `base_url` (".../v1").
  void write_config(const std::string& base_url) {
    // An output stream does not create missing parent directories, so without this the file would
    // silently not be written. Directories that already exist are no error.
    std::filesystem::create_directories(config_dir());
    // The address is pasted between two raw string pieces without JSON escaping, so `base_url`
    // must hold no quotes or backslashes, and it must already end in the version path, as nothing
    // is appended. The temporary stream closes at the end of the statement, which leaves a
    // complete file on disk.
    std::ofstream(config_dir() / "config.json") << R"({"config_version": 3,
      "ai": {"chat": {"provider": "openai_compatible", "model": "gpt-test"},
             "providers": {"openai_compatible": {"endpoint": ")" +
                                                       base_url + R"(", "api_key": "sk-test", "model": "gpt-test", "enabled": true}}}})";
  }

  // Starts the executable and walks to the chat page; false with the reason in `why`.
  bool start(std::string& why) {
    using namespace std::chrono_literals;
    // The comma operator stores the reason first and then yields false, a form used for each early
    // return below. Checked first because the keyboard steps need both the X server and a window
    // manager.
    if (!display_.ready()) return (why = "cannot start Xvfb with openbox"), false;
    // The default action replaces the whole mode, so the directory ends up as 0700 whatever the
    // umask gave it when it was created.
    std::filesystem::permissions(home_ / "run", std::filesystem::perms::owner_all);
    const auto probe = home_ / "probe.js";
    // A copy, because the shared constant must keep its placeholder for the next object.
    std::string script = kChatProbe;
    // dump() gives a quoted and escaped JSON string, which is also a JavaScript string literal:
    // the words Hello there become "Hello there" with the quotes included, so a quote in the words
    // cannot end the literal early. Just the first match is replaced, so the script must use the
    // placeholder once; without it find() returns npos and replace() throws.
    script.replace(script.find("ANSWER_HEAD"), std::string_view("ANSWER_HEAD").size(), nlohmann::json(answer_head_).dump());
    // The temporary stream is closed by the end of this line, so the script is complete before the
    // executable starts below.
    std::ofstream(probe) << script;
    // Kept in a member because restart() launches the executable again with the same display, home
    // and drawing mode.
    env_ = app_environment(display_.name(), home_.path(), drawing_);
    // Added to env_ and not just to this launch, so the probe also runs after restart(), with its
    // counters back at their initial values.
    env_.push_back("ORVANE_MAIN_PAGE_PROBE=" + probe.string());
    // From here on `app` is set, even if a later step fails, so a test can still read the output
    // to see how far the start came.
    app = std::make_unique<RunningChild>(std::vector<std::string>{ORVANE_EXECUTABLE}, env_);
    // Keys are sent without naming a window, so the first step has to be on screen before the
    // window is activated and typed into.
    if (!app->wait_for_output("[Onboarding] Step 0 (welcome) shown", 90s)) return (why = "no onboarding"), false;
    if (!activate()) return (why = "the main window did not take the keyboard"), false;
    // Follows the step number the application prints, starting with the welcome step as 0.
    int index = 0;
    // Each step is awaited before its keys are sent, as keys sent early would land in the step
    // before. The name is checked along with the number, so an inserted or reordered onboarding
    // step fails here with its name in `why`.
    for (const auto& step : kOnboardingToModelStep) {
      if (!step_shown(index++, step.name) || !keys(step.keys)) return (why = std::string("onboarding step ") + step.name), false;
    }
    // After the loop `index` equals the number of steps walked: with three entries they were steps
    // 0, 1 and 2, and the model step must be 3. It stands outside the table because its keys
    // choose the user's own model services.
    if (!step_shown(index, "model") || !keys(kOwnModelServicesKeys)) return (why = "onboarding's model step"), false;
    // The probe clicks its way to the chat page by itself once onboarding is gone, and logs this
    // when it finds an enabled composer and has focused it.
    if (!app->wait_for_output("[Probe] ready", 90s)) return (why = "the chat page never took text"), false;
    return true;
  }

  // The app ended and started again on the same home, its onboarding done:
  // the probe opens the chat page with the stored conversation. Its report
  // of that opening, or null.
  std::optional<nlohmann::json> restart() {
    using namespace std::chrono_literals;
    // A result other than 0, such as a shutdown that did not end cleanly, gives no report and
    // starts no second process. The first process has to be gone before another uses the same
    // home.
    if (app->stop(SIGTERM, 30s) != 0) return std::nullopt;
    // The new child has its own output, so the search below cannot find the opening reported by
    // the first run.
    app = std::make_unique<RunningChild>(std::vector<std::string>{ORVANE_EXECUTABLE}, env_);
    // A start that keeps the main window hidden shows it on a second launch, as a user's does.
    if (!app->wait_for_output("[Probe] opening ", 20s)) RunningChild({ORVANE_EXECUTABLE}, env_).wait_for_output("\n", 10s);
    // The probe logs this 5 s after the composer took text, so the waits cover the launch, the
    // page's loading and those 5 s.
    const std::string head = "[Probe] opening ";
    // This longer wait serves both paths, whether the window came up by itself or was shown by the
    // second launch.
    if (!app->wait_for_output(head, 90s)) return std::nullopt;
    // Skips the head so that parsing begins at the opening brace. Text that is not valid JSON
    // comes back as a discarded value inside the optional, not as an empty optional.
    return line_json(app->output().find(head) + head.size());
  }

  // The main window closed to the tray with a click on its title bar's close
  // button (the rightmost, 44 px wide, of the 36 px bar); true once it is hidden.
  static bool close_to_tray() {
    // The subcommand is appended directly, so the constant has to end with a space.
    const std::string xdotool = kBoundedXdotool;
    // With --shell xdotool prints assignments such as WINDOW and WIDTH, which eval turns into
    // shell variables. The pointer goes to the middle of the button, half of 44 px from the right
    // and half of 36 px from the top: in a window 1000 px wide that is x = 978, y = 18.
    const std::string click = "eval \"$(" + xdotool + "search --sync --onlyvisible --name '^Orvane$' getwindowgeometry --shell)\" && " +
                              xdotool + "mousemove --window \"$WINDOW\" $((WIDTH - 22)) 18 click 1 >/dev/null";
    // xdotool search fails when no visible window matches, which ends the loop with success. 100
    // tries with 0.1 s between them give the window at least 10 s to disappear before the script
    // exits with 1.
    const char* hidden = "for i in $(seq 100); do xdotool search --onlyvisible --name '^Orvane$' >/dev/null || exit 0; sleep 0.1; done; exit 1";
    // The wait runs only if the click was sent, so a window that could not be found fails at once.
    return std::system(click.c_str()) == 0 && std::system(hidden) == 0;
  }

  // The main window given the keyboard, as a click on it does.
  static bool activate() {
    // The first --sync waits for the window to exist, the second until it is active, so keys sent
    // afterwards reach it. Activation goes through the window manager, and the anchored pattern
    // keeps out windows whose title merely contains the name.
    return std::system((std::string(kBoundedXdotool) +
                        "search --sync --onlyvisible --name '^Orvane$' windowactivate --sync >/dev/null").c_str()) == 0;
  }
  // Takes xdotool key names separated by spaces, such as "Tab Return"; they are left unquoted so
  // that the shell passes each as its own argument. The keys go to whatever window has the focus,
  // on the display in the test process's own DISPLAY, as env_ is not used here.
  static bool keys(const std::string& keys) { return std::system(("xdotool key --delay 80 " + keys).c_str()) == 0; }
  static bool type(const std::string& text) {
    // The JSON form wraps the text in double quotes, so a question of several words reaches
    // xdotool as one argument with its spaces kept.
    return std::system(("xdotool type --delay 40 " + nlohmann::json(text).dump()).c_str()) == 0;
  }

  // A question typed into the composer and sent with Return.
  bool ask(const std::string& question) { return activate() && type(question) && keys("Return"); }

  // The probe's report of turn `number`, once it came.
  std::optional<nlohmann::json> turn_report(int number, std::chrono::milliseconds limit) {
    // The comma after the number keeps turn 1 from matching the report of turn 10. The number
    // comes from the question's row, so it goes on counting through a stored conversation after
    // restart().
    const std::string head = "[Probe] turn {\"turn\":" + std::to_string(number) + ",";
    // `limit` has to cover the whole answer, since the probe reports a turn only once its final
    // text is shown.
    if (!app->wait_for_output(head, limit)) return std::nullopt;
    // Skips only the words before the brace, not the whole head, as the searched text already
    // includes the start of the JSON.
    return line_json(app->output().find(head) + std::string_view("[Probe] turn ").size());
  }

  // The probe's last report of the attachments.
  nlohmann::json attachments() const {
    // This reads what has been printed so far and does not wait, so a test that has just pasted
    // something has to allow for the report's arrival.
    const std::string head = "[Probe] attachments ";
    // Searches from the end because a new line is logged at each change, and the last one
    // describes the present state.
    const auto at = app->output().rfind(head);
    // The probe starts from an empty list and logs only differences, so no line at all means no
    // thumbnail has shown yet, hence the empty array.
    return at == std::string::npos ? nlohmann::json::array() : line_json(at + head.size());
  }

  // Null until start() launches the executable, and replaced by restart(), so references to its
  // output must not be held across a restart. Public so that tests can await other lines or stop
  // the process themselves.
  std::unique_ptr<RunningChild> app;

 private:
  // Index 0 with "welcome" awaits "[Onboarding] Step 0 (welcome) shown", the same form of line
  // that start() looks for first. The 60 s apply to each step separately.
  bool step_shown(int index, const std::string& name) {
    using namespace std::chrono_literals;
    return app->wait_for_output("[Onboarding] Step " + std::to_string(index) + " (" + name + ") shown", 60s);
  }
  // The JSON text from `at` to the end of its line.
  nlohmann::json line_json(std::size_t at) const {
    // `at` is an offset into this same text, so callers compute it from app->output() just before
    // the call.
    const std::string& out = app->output();
    // A report that is the last thing printed may have no newline yet, in which case the rest of
    // the output is taken.
    const auto end = out.find('\n', at);
    // With a line from offset 100 and its newline at 120, 20 characters are parsed and the newline
    // is left out. The final false turns parse exceptions off, so broken or cut-off text gives a
    // discarded value that the caller can test with is_discarded().
    return nlohmann::json::parse(out.substr(at, end == std::string::npos ? std::string::npos : end - at), nullptr, false);
  }

  // Held as plain text; start() does the quoting when it writes the script.
  std::string answer_head_;
  WebDrawing drawing_;
  // Empty until start() fills it, which is why restart() cannot come first.
  std::vector<std::string> env_;
  // The window manager is needed by activate(), whose windowactivate request is one that a window
  // manager carries out.
  XDisplay display_{/*with_window_manager=*/true};
  // One directory for the object's whole life: the configuration, the probe script and the stored
  // conversation are still there when restart() launches the executable again.
  TempDir home_;
};

}  // namespace orvane::test
