import { lazy, Suspense, type ComponentType } from 'react';
import { SignInDialog as WeChatSignIn } from '../account/SignInDialog';
import type { AppConfig, ConfigSetter, SaveConfig } from '../shell/config';
import type {
  AudioDevice,
  MemoryPosition,
  PageId,
  PageProps,
  PendingUpdate,
  SettingsSection,
  SidebarFavouritesProps,
  SignInDialogProps,
} from './page-props';
import { PageErrorBoundary } from './PageErrorBoundary';
import { HomePage } from './home/HomePage';
import { LibraryPage } from './library/LibraryPage';
import { SidebarFavourites as Favourites } from './library/SidebarFavourites';
import { MemoryCenter } from './memory/MemoryCenter';
import { SettingsPage } from './settings/SettingsPage';

// The pages of the main window: each page's component and how its properties
// come from the shell.
//
// The frame mounts every page at once and keeps them alive, so the window's
// first content waits for whatever script the entry holds. The home page,
// shown first, is in the entry; so are the library, whose modules and styles
// the sidebar's favourites share, the memory center, which the shell drives
// with "orvane:navigate-memory" events that the favourites can send as soon as
// the frame shows, and the settings layer, which Ctrl+, and the tray open from
// the first moment and whose controls the keyboard must find at once. The
// other pages are script chunks of their own, requested when the frame mounts
// them; each shows an empty page until its chunk has run.
function lazyPage<P>(load: () => Promise<ComponentType<P>>) {
  return lazy(async () => ({ default: await load() }));
}
const ChatPage = lazyPage(async () => (await import('./chat/ChatPage')).ChatPage);
const ModelPage = lazyPage(async () => (await import('./model/ModelPage')).ModelPage);
const SkillsPage = lazyPage(async () => (await import('./skills/SkillsPage')).SkillsPage);

// What the shell offers the pages.
export interface ShellServices {
  config: AppConfig;
  setConfig: ConfigSetter;
  saveConfig: SaveConfig;
  currentPage: PageId;
  showPage: (page: PageId) => void;
  openSettings: (section?: SettingsSection) => void;
  exitSettings: () => void;
  navigateMemory: (position: MemoryPosition) => void;
  openLogin: () => void;
  expireSession: () => void;
  openLibraryDir: () => void;
  audioDevices: AudioDevice[];
  refreshDevices: () => void;
  settingsRefresh: number;
  settingsSection: SettingsSection | null;
  updateBadge: boolean;
  pendingUpdate: PendingUpdate | null;
  dismissUpdateBadge: () => void;
  clearUpdate: () => void;
}

interface PageEntry<K extends PageId> {
  component: ComponentType<PageProps[K]>;
  props: (shell: ShellServices) => PageProps[K];
}

// The sign-in dialog, shown by the shell while it is open, and the sidebar's
// favourites, which follow the memory center's position.
export const SignInDialog: ComponentType<SignInDialogProps> = WeChatSignIn;
export const SidebarFavourites: ComponentType<SidebarFavouritesProps> = Favourites;

const configProps = (shell: ShellServices) => ({ config: shell.config, setConfig: shell.setConfig, onSave: shell.saveConfig });

export const PAGES: { [K in PageId]: PageEntry<K> } = {
  home: {
    component: HomePage,
    props: (shell) => ({
      ...configProps(shell),
      onboardingCompleted: true,
      onNavigateToSettings: () => shell.openSettings('hotkey'),
      onNavigateToLogin: shell.openLogin,
    }),
  },
  chat: {
    component: ChatPage,
    props: (shell) => ({
      ...configProps(shell),
      isActive: shell.currentPage === 'chat',
      onOpenKnowledgeNote: (itemId) => shell.navigateMemory({ view: 'topics', itemId }),
    }),
  },
  library: {
    component: LibraryPage,
    props: (shell) => ({
      ...configProps(shell),
      onNavigateMemory: shell.navigateMemory,
      onNavigateSkills: () => shell.showPage('ai'),
      onOpenLibraryDir: shell.openLibraryDir,
    }),
  },
  model: {
    component: ModelPage,
    props: (shell) => ({ ...configProps(shell), onNavigateToLogin: shell.openLogin }),
  },
  ai: {
    component: SkillsPage,
    props: (shell) => ({
      ...configProps(shell),
      isActive: shell.currentPage === 'ai',
      onNavigateToModel: () => shell.showPage('model'),
      onNavigateLibrary: () => shell.showPage('library'),
    }),
  },
  dictionary: {
    component: MemoryCenter,
    props: (shell) => ({
      ...configProps(shell),
      onNavigateToAi: () => shell.showPage('ai'),
      onNavigateToModel: () => shell.showPage('model'),
      onNavigateLibrary: () => shell.showPage('library'),
    }),
  },
  settings: {
    component: SettingsPage,
    props: (shell) => ({
      ...configProps(shell),
      isActive: shell.currentPage === 'settings',
      audioDevices: shell.audioDevices,
      onRefreshDevices: shell.refreshDevices,
      refreshTrigger: shell.settingsRefresh,
      initialSection: shell.settingsSection,
      showUpdateBadge: shell.updateBadge,
      pendingUpdate: shell.pendingUpdate,
      onUpdateBadgeDismiss: shell.dismissUpdateBadge,
      onClearUpdate: shell.clearUpdate,
      onNavigateToLogin: shell.openLogin,
      onAuthExpired: shell.expireSession,
      onExit: shell.exitSettings,
    }),
  },
};

// One page with its properties, behind its own error boundary: a page that
// fails to render shows its error in place and leaves the frame and the other
// pages working.
// K ties the page's entry to its properties.
// eslint-disable-next-line @typescript-eslint/no-unnecessary-type-parameters
export function RegisteredPage<K extends PageId>({ page, shell }: { page: K; shell: ShellServices }) {
  const entry: PageEntry<K> = PAGES[page];
  const Component = entry.component;
  return (
    <PageErrorBoundary page={page}>
      <Suspense fallback={<div className="page-placeholder" aria-busy="true" />}>
        <Component {...entry.props(shell)} />
      </Suspense>
    </PageErrorBoundary>
  );
}
