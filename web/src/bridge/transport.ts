// How a page reaches the native side. The desktop's web view injects its
// bridge global; browser tests reach the same native side over loopback HTTP.
export interface InvokeOptions {
  headers?: Record<string, string>;
}

export type RawBody = ArrayBuffer | ArrayBufferView;

export interface Transport {
  readonly windowLabel: string;
  invoke(command: string, args: Record<string, unknown> | RawBody, options?: InvokeOptions): Promise<unknown>;
  // Delivers every event of that name that reaches this window; resolves to its removal.
  subscribe(event: string, deliver: (payload: unknown) => void): Promise<() => void>;
}
