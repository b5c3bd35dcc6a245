#pragma once
// The entries of the provider registry, one per kind, each defined in its
// family's file. Only provider_registry.cpp reads these names.
#include "ai/providers/provider_registry.h"

namespace orvane::ai::providers {

extern const LanguageModelProvider volcengine;
extern const LanguageModelProvider openai;
extern const LanguageModelProvider zhipu;
extern const LanguageModelProvider deepseek;
extern const LanguageModelProvider qwen;
extern const LanguageModelProvider ollama;
extern const LanguageModelProvider codex;
extern const LanguageModelProvider kimi;
extern const LanguageModelProvider minimax;
extern const LanguageModelProvider siliconflow;
extern const LanguageModelProvider openai_compatible;
extern const LanguageModelProvider openrouter;
extern const LanguageModelProvider orvane;
extern const LanguageModelProvider orvane_member;
extern const LanguageModelProvider gemini;
extern const LanguageModelProvider claude;
extern const LanguageModelProvider azure_openai;
extern const LanguageModelProvider custom_api;
extern const LanguageModelProvider lm_studio;
extern const LanguageModelProvider mimo;
extern const LanguageModelProvider mimo_token_plan;
extern const LanguageModelProvider minimax_token_plan;

}  // namespace orvane::ai::providers
