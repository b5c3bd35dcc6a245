#pragma once
// The skills' start-up routine, run once per process on the setup thread
// before the application state lists the skills: converts a legacy
// skills.json, gives skill folders with invalid names a valid one, and moves
// every user skill of the voice-input scope into a knowledge note. Nothing
// in it stops the start-up; failures are logged.
namespace orvane::skills {

void run_skills_startup_migration();

}  // namespace orvane::skills
