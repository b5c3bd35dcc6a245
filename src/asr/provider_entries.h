#pragma once
// The registry's entries, each defined in its family's file; only the
// table (speech_providers.cpp) and those files include this.
#include "asr/speech_providers.h"

namespace orvane::asr {

extern const SpeechProvider member_speech_provider;       // asr/cloud/member/member_provider.cpp
extern const SpeechProvider local_speech_provider;        // asr/local/local_provider.cpp
extern const SpeechProvider volcengine_speech_provider;   // asr/cloud/volcengine/volcengine_provider.cpp
extern const SpeechProvider aliyun_speech_provider;       // asr/cloud/aliyun/aliyun_provider.cpp
extern const SpeechProvider mimo_speech_provider;         // asr/cloud/mimo/mimo_provider.cpp
extern const SpeechProvider openai_realtime_speech_provider;  // asr/cloud/openai/openai_realtime_provider.cpp
extern const SpeechProvider elevenlabs_speech_provider;   // asr/cloud/elevenlabs/elevenlabs_provider.cpp
extern const SpeechProvider stepfun_speech_provider;      // asr/cloud/stepfun/stepfun_provider.cpp
extern const SpeechProvider soniox_speech_provider;       // asr/cloud/soniox/soniox_provider.cpp
extern const SpeechProvider custom_speech_provider;       // asr/cloud/custom/custom_provider.cpp

}  // namespace orvane::asr
