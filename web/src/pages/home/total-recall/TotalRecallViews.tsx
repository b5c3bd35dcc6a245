import { useMemo, useState } from 'react';
import type { TotalRecallEpisode } from '../../../bridge/native.generated';
import type { EpisodeCardActions } from './EpisodeCard';
import { EpisodeDetailDialog } from './EpisodeDetailDialog';
import { Slideshow } from './Slideshow';
import { useEpisodes, type EpisodeList } from './use-episodes';

interface Slides {
  paths: string[];
  start: number;
}

export interface TotalRecallViewState {
  episodes: EpisodeList;
  // The same object while nothing a card shows changed, so unchanged cards are not drawn again.
  cardActions: EpisodeCardActions;
  detailId: string | null;
  setDetailId: (id: string | null) => void;
  slides: Slides | null;
  setSlides: (slides: Slides | null) => void;
}

const slidesOf = (episode: TotalRecallEpisode, start: number): Slides => ({ paths: episode.events.map((event) => event.screenshot_path), start });

// The episodes of the home page's timeline, with the detail dialog and the slideshow they open.
// `onDelete` opens the page's delete dialog; it keeps its identity.
export function useTotalRecallViews(onNew: () => void, onDelete: (episode: TotalRecallEpisode) => void): TotalRecallViewState {
  const episodes = useEpisodes(onNew);
  const [detailId, setDetailId] = useState<string | null>(null);
  const [slides, setSlides] = useState<Slides | null>(null);
  const { previews, running, runLearning } = episodes;
  const cardActions = useMemo(
    (): EpisodeCardActions => ({
      previews,
      running,
      onOpen: (episode) => setDetailId(episode.id),
      onDelete,
      onRetry: (episode) => runLearning(episode.id),
      onSlideshow: (episode, start) => setSlides(slidesOf(episode, start)),
    }),
    [previews, running, runLearning, onDelete],
  );
  return { episodes, cardActions, detailId, setDetailId, slides, setSlides };
}

export function TotalRecallViews({ views }: { views: TotalRecallViewState }) {
  const { episodes, detailId, setDetailId, slides, setSlides } = views;
  // The open detail follows the episode as updates change it, and closes when it goes.
  const episode = detailId === null ? undefined : episodes.episodes.find((known) => known.id === detailId);
  return (
    <>
      {episode && (
        <EpisodeDetailDialog
          episode={episode}
          retry={{ running: episodes.running.has(episode.id), onRun: () => episodes.runLearning(episode.id) }}
          onDetail={(detail) => episodes.storeDetail(episode.id, detail)}
          onUpdates={episodes.onUpdate}
          onSlideshow={(start) => setSlides(slidesOf(episode, start))}
          onClose={() => setDetailId(null)}
        />
      )}
      {slides && <Slideshow paths={slides.paths} start={slides.start} onClose={() => setSlides(null)} />}
    </>
  );
}
