import { useCallback, useEffect, useRef, useState } from 'react';
import { invoke } from '../../../bridge/bridge';
import type { AppCatalogEntry } from '../../../bridge/native.generated';
import { iconSources } from './app-catalog';

export type CatalogState = 'idle' | 'loading' | 'failed' | 'loaded';

export interface InstalledApps {
  state: CatalogState;
  apps: AppCatalogEntry[];
  load: () => void;
  icons: ReadonlyMap<string, string>;
  // Fetches the missing icons of these rows one after the other; null stops the round.
  fetchIcons: (rows: AppCatalogEntry[] | null) => void;
}

// A turn for the event loop between two icon fetches, so typing in the search stays responsive.
const yieldTurn = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

// The installed applications and their fetched icons, kept while the owner lives.
export function useInstalledApps(): InstalledApps {
  const [state, setState] = useState<CatalogState>('idle');
  const [apps, setApps] = useState<AppCatalogEntry[]>([]);
  const [icons, setIcons] = useState<ReadonlyMap<string, string>>(new Map());
  const kept = useRef(new Map<string, string>());
  const inFlight = useRef(new Set<string>());
  const round = useRef({ cancelled: false });

  const load = useCallback(() => {
    setState('loading');
    invoke('list_total_recall_installed_apps').then(
      (listed) => {
        setApps(listed);
        setState('loaded');
      },
      (error: unknown) => {
        console.error('[TotalRecall] installed applications not listed:', error);
        setState('failed');
      },
    );
  }, []);

  const fetchIcons = useCallback((rows: AppCatalogEntry[] | null) => {
    round.current.cancelled = true;
    const current = { cancelled: false };
    round.current = current;
    if (!rows) return;
    const wanted = rows.filter((app) => !kept.current.has(app.id) && !inFlight.current.has(app.id) && iconSources(app).length > 0);
    void (async () => {
      for (const app of wanted) {
        if (current.cancelled) return;
        if (kept.current.has(app.id) || inFlight.current.has(app.id)) continue;
        inFlight.current.add(app.id);
        try {
          const icon = await invoke('get_total_recall_app_icon_data_url_from_sources', { iconSources: iconSources(app) });
          // An empty answer is not kept: a later round tries again.
          if (icon) {
            kept.current.set(app.id, icon);
            setIcons(new Map(kept.current));
          }
        } catch (error) {
          console.error('[TotalRecall] icon not fetched:', error);
          return;
        } finally {
          inFlight.current.delete(app.id);
        }
        await yieldTurn();
      }
    })();
  }, []);

  useEffect(() => () => void (round.current.cancelled = true), []);
  return { state, apps, load, icons, fetchIcons };
}
