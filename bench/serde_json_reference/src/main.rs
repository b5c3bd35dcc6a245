// The reference side of bench/json_vs_serde: the 10,000-record history file of
// bench/json_history.cpp, built the same way, read into the same record shapes
// and written pretty and compact. Prints one line per measurement:
// "<name> <wall ms per run> <CPU ms per run>".
use serde::{Deserialize, Serialize};
use std::time::{Duration, Instant};

#[derive(Serialize, Deserialize)]
struct Usage {
    prompt_tokens: u32,
    completion_tokens: u32,
    total_tokens: u32,
    #[serde(default, skip_serializing_if = "Option::is_none")]
    credits: Option<f64>,
}

#[derive(Serialize, Deserialize)]
struct Focus {
    app_name: String,
    #[serde(skip_serializing_if = "Option::is_none")]
    app_executable: Option<String>,
    #[serde(skip_serializing_if = "Option::is_none")]
    app_pid: Option<u32>,
    #[serde(skip_serializing_if = "Option::is_none")]
    window_title: Option<String>,
}

fn success() -> String {
    "success".into()
}

fn voice_input() -> String {
    "voice_input".into()
}

#[derive(Serialize, Deserialize)]
struct Entry {
    id: String,
    text: String,
    #[serde(skip_serializing_if = "Option::is_none")]
    original_text: Option<String>,
    #[serde(skip_serializing_if = "Option::is_none")]
    normalized_text: Option<String>,
    #[serde(skip_serializing_if = "Option::is_none")]
    ai_corrected_text: Option<String>,
    #[serde(skip_serializing_if = "Option::is_none")]
    ai_token_usage: Option<Usage>,
    #[serde(skip_serializing_if = "Option::is_none")]
    ai_duration_ms: Option<u64>,
    #[serde(skip_serializing_if = "Option::is_none")]
    ai_model: Option<String>,
    #[serde(skip_serializing_if = "Option::is_none")]
    asr_provider: Option<String>,
    #[serde(skip_serializing_if = "Option::is_none")]
    asr_model: Option<String>,
    #[serde(skip_serializing_if = "Option::is_none")]
    asr_duration_ms: Option<u64>,
    timestamp: i64,
    audio_file: String,
    duration_ms: u32,
    #[serde(default = "success")]
    status: String,
    #[serde(skip_serializing_if = "Option::is_none")]
    error_message: Option<String>,
    #[serde(skip_serializing_if = "Option::is_none")]
    focus_info: Option<Focus>,
    #[serde(default = "voice_input")]
    record_type: String,
    #[serde(default, skip_serializing_if = "Vec::is_empty")]
    screenshot_paths: Vec<String>,
}

#[derive(Serialize, Deserialize)]
struct Store {
    version: String,
    records: Vec<Entry>,
}

fn make_store(count: i64) -> Store {
    let records = (0..count)
        .map(|i| {
            let text = format!("今天下午三点开会，讨论第{i}季度的预算和 roadmap。");
            Entry {
                id: format!("3f1c2a9e-7b4d-4e8a-9c1f-{}", 100000000000i64 + i),
                original_text: Some(format!("今天下午三点开会讨论第{i}季度的预算和roadmap")),
                normalized_text: None,
                ai_corrected_text: Some(text.clone()),
                text,
                ai_token_usage: Some(Usage {
                    prompt_tokens: 120,
                    completion_tokens: 40,
                    total_tokens: 160,
                    credits: Some(0.0125),
                }),
                ai_duration_ms: Some(830),
                ai_model: Some("gpt-4o-mini".into()),
                asr_provider: Some("aliyun".into()),
                asr_model: Some("paraformer-realtime-v2".into()),
                asr_duration_ms: Some(1210),
                timestamp: 1765900000 + i,
                audio_file: format!("recordings/recording_{i}.wav"),
                duration_ms: 4210,
                status: "success".into(),
                error_message: None,
                focus_info: Some(Focus {
                    app_name: "Code".into(),
                    app_executable: Some("C:\\Program Files\\Code\\Code.exe".into()),
                    app_pid: Some(4242),
                    window_title: Some("main.cpp - orvane".into()),
                }),
                record_type: "voice_input".into(),
                screenshot_paths: Vec::new(),
            }
        })
        .collect();
    Store { version: "1.0".into(), records }
}

// CPU time of this thread so far, from /proc (the machine may be shared, so
// wall time alone says little).
fn thread_cpu_time() -> Duration {
    let stat = std::fs::read_to_string("/proc/thread-self/schedstat").unwrap();
    let nanos: u64 = stat.split_whitespace().next().unwrap().parse().unwrap();
    Duration::from_nanos(nanos)
}

// Mean wall and CPU time per run, in ms, over at least `budget`, after one
// warm-up run.
fn measure(mut run: impl FnMut()) -> (f64, f64) {
    let budget = Duration::from_secs(1);
    run();
    let start = Instant::now();
    let cpu_start = thread_cpu_time();
    let mut runs = 0u32;
    while start.elapsed() < budget || runs < 5 {
        run();
        runs += 1;
    }
    let per_run = |d: Duration| d.as_secs_f64() * 1000.0 / f64::from(runs);
    (per_run(start.elapsed()), per_run(thread_cpu_time() - cpu_start))
}

fn main() {
    let store = make_store(10000);
    let text = serde_json::to_string_pretty(&store).unwrap();
    if let Some(path) = std::env::args().nth(1) {
        std::fs::write(path, &text).unwrap();
    }
    // Sizes summed over the runs and printed, so that no run is optimised away.
    let mut seen = 0usize;
    let read = measure(|| {
        let store: Store = serde_json::from_str(&text).unwrap();
        seen += store.records.len();
    });
    let write_pretty = measure(|| {
        seen += serde_json::to_string_pretty(&store).unwrap().len();
    });
    let write_compact = measure(|| {
        seen += serde_json::to_string(&store).unwrap().len();
    });
    for (name, (wall, cpu)) in [("read_pretty_text", read), ("write_pretty", write_pretty), ("write_compact", write_compact)] {
        println!("{name} {wall:.3} {cpu:.3}");
    }
    eprintln!("checksum {seen}");
}
