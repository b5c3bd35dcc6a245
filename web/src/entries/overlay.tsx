import { OverlayWindow } from '../windows/overlay/OverlayWindow';
import { mount } from './mount';

mount(<OverlayWindow />);
