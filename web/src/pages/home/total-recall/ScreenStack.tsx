import type { TotalRecallEpisode } from '../../../bridge/native.generated';
import { t } from '../../../i18n/translate';
import { LazyScreenshot } from './LazyScreenshot';

// An episode's evidence as one thumbnail; it opens the slideshow at the first picture.
export function ScreenStack({ episode, onOpen }: { episode: TotalRecallEpisode; onOpen: () => void }) {
  const first = episode.events[0];
  if (!first) return null;
  return (
    <button type="button" className="recall-screen-stack" aria-label={t('home.totalRecall.viewScreenshot')}
      onClick={(event) => {
        event.stopPropagation();
        onOpen();
      }}>
      <LazyScreenshot path={first.thumb_path || first.screenshot_path} />
      {episode.events.length > 1 && <span className="recall-play-mark" aria-hidden="true">▶</span>}
    </button>
  );
}
