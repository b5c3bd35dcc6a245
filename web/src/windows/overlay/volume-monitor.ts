// Keeps the native volume monitoring in step with the recording status. The
// start and stop calls are asynchronous and their answers can arrive after the
// status has moved on: an answer to a start that comes once the recording is
// over is followed by a stop at once, so the microphone never stays open
// while the overlay is idle; a status that comes back to "recording" while a
// stop is under way starts monitoring again when the stop has answered.
type Phase = 'off' | 'starting' | 'on' | 'stopping';

export interface VolumeMonitorCommands {
  start(): Promise<unknown>;
  stop(): Promise<unknown>;
}

export class VolumeMonitor {
  private phase: Phase = 'off';
  private wanted = false;

  constructor(private readonly commands: VolumeMonitorCommands) {}

  // `recording`: whether the status is "recording" now.
  follow(recording: boolean): void {
    this.wanted = recording;
    this.sync();
  }

  private sync(): void {
    if (this.wanted && this.phase === 'off') {
      this.phase = 'starting';
      this.commands.start().then(
        () => this.settle('on'),
        (error: unknown) => {
          // Not started: the next "recording" status tries again.
          console.error('[Overlay] Failed to start volume monitoring:', error);
          this.phase = 'off';
        },
      );
    } else if (!this.wanted && this.phase === 'on') {
      this.phase = 'stopping';
      this.commands.stop().then(
        () => this.settle('off'),
        (error: unknown) => {
          // Still running: the next status other than "recording" tries again.
          console.error('[Overlay] Failed to stop volume monitoring:', error);
          this.phase = 'on';
        },
      );
    }
  }

  private settle(phase: Phase): void {
    this.phase = phase;
    this.sync();
  }
}
